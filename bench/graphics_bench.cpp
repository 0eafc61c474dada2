// Graphics fill and picture speeds, each next to a plain memory pass over the same number of
// bytes in the same run: GD_CLS of the whole screen and GD_LINE fills of a 256 x 256 box (and
// the box's outline alone) against memset of their plane bytes, contiguous and in the planes'
// row layout; a full screen written word by word through the GRCG (the path the fills do not
// take, for comparison); and grPixelRow of the 256 x 256 picture against a 65,536-byte
// table-lookup pass.
#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "graphics/call_layer.h"
#include "graphics/graphics_driver.h"
#include "platform/machine.h"

namespace yomitas::graphics {
namespace {

constexpr int kScreenPlaneBytes = platform::GraphicsVram::kPlaneBytes * 4;  // 128,000
constexpr int kBoxPlaneBytes = 256 / 8 * 256 * 4;                           // 32,768

struct Rig {
  Rig() { driver.gdrvCall(GD_INIT, GraphicsParamBlock{}); }
  platform::VirtualClock clock;
  platform::Machine machine{platform::MachineSettings{}, clock};
  GraphicsDriver driver{machine};
};

GraphicsParamBlock boxBlock(int fill_kind, platform::FarPointer tile) {
  GraphicsParamBlock block;
  block.setWord(0, 192);
  block.setWord(2, 72);
  block.setWord(4, 447);
  block.setWord(6, 327);
  block.setByte(8, 5);
  block.setByte(9, 2);
  block.setByte(10, static_cast<uint8_t>(fill_kind));
  block.setByte(13, 32);
  block.setWord(14, tile.offset);
  block.setWord(16, tile.segment);
  return block;
}

void BM_GdClsFullScreen(benchmark::State& state) {
  Rig rig;
  GraphicsParamBlock block;
  block.setByte(0, 2);
  for (auto _ : state) {
    rig.driver.gdrvCall(GD_CLS, block);
    benchmark::DoNotOptimize(rig.machine.graphicsVram().plane(0, 0).data());
  }
  state.SetBytesProcessed(state.iterations() * kScreenPlaneBytes);
}
BENCHMARK(BM_GdClsFullScreen);

void BM_GdLineSolidBox256(benchmark::State& state) {
  Rig rig;
  const GraphicsParamBlock block = boxBlock(0, {});
  for (auto _ : state) {
    rig.driver.gdrvCall(GD_LINE, block);
    benchmark::DoNotOptimize(rig.machine.graphicsVram().plane(0, 0).data());
  }
  state.SetBytesProcessed(state.iterations() * kBoxPlaneBytes);
}
BENCHMARK(BM_GdLineSolidBox256);

void BM_GdLineOutline256(benchmark::State& state) {
  Rig rig;
  GraphicsParamBlock block = boxBlock(0, {});
  block.setByte(9, 1);
  for (auto _ : state) {
    rig.driver.gdrvCall(GD_LINE, block);
    benchmark::DoNotOptimize(rig.machine.graphicsVram().plane(0, 0).data());
  }
}
BENCHMARK(BM_GdLineOutline256);

void BM_GdLineTiledBox256(benchmark::State& state) {
  Rig rig;
  const platform::FarPointer tile = rig.machine.memory().allocate(32);
  for (uint32_t i = 0; i < 32; ++i) {
    rig.machine.memory().write8(tile.linear() + i, static_cast<uint8_t>(0x55 << (i & 1)));
  }
  const GraphicsParamBlock block = boxBlock(2, tile);
  for (auto _ : state) {
    rig.driver.gdrvCall(GD_LINE, block);
    benchmark::DoNotOptimize(rig.machine.graphicsVram().plane(0, 0).data());
  }
  state.SetBytesProcessed(state.iterations() * kBoxPlaneBytes);
}
BENCHMARK(BM_GdLineTiledBox256);

void BM_MemsetPlaneBytes(benchmark::State& state) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(state.range(0)));
  uint8_t value = 0;
  for (auto _ : state) {
    std::memset(bytes.data(), value++, bytes.size());
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MemsetPlaneBytes)->Arg(kScreenPlaneBytes)->Arg(kBoxPlaneBytes);

// The same bytes as the 256 x 256 box, but in the planes' layout: 32 bytes of each of 256 rows
// 80 bytes apart, in four planes of 32,000 bytes. This is the memory traffic any fill of that
// box has, without the box's outline.
void BM_MemsetBoxRows(benchmark::State& state) {
  std::vector<uint8_t> planes(kScreenPlaneBytes);
  uint8_t value = 0;
  for (auto _ : state) {
    for (int k = 0; k < 4; ++k) {
      for (int y = 72; y < 328; ++y) {
        std::memset(planes.data() + k * platform::GraphicsVram::kPlaneBytes + y * 80 + 24, value,
                    32);
      }
    }
    ++value;
    benchmark::DoNotOptimize(planes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kBoxPlaneBytes);
}
BENCHMARK(BM_MemsetBoxRows);

// The whole screen as 16-pixel words through the machine's GRCG, two byte writes per word.
void BM_GrcgWordsFullScreen(benchmark::State& state) {
  Rig rig;
  auto& vram = rig.machine.graphicsVram();
  rig.machine.out8(0x7C, 0xC0);
  for (const uint8_t tile : std::initializer_list<uint8_t>{0xFF, 0x00, 0xFF, 0x00})
    rig.machine.out8(0x7E, tile);
  for (auto _ : state) {
    for (int offset = 0; offset < platform::GraphicsVram::kPlaneBytes; offset += 2) {
      vram.grcgWrite(offset, 0xFF);
      vram.grcgWrite(offset + 1, 0xFF);
    }
    benchmark::DoNotOptimize(vram.plane(0, 0).data());
  }
  state.SetBytesProcessed(state.iterations() * kScreenPlaneBytes);
}
BENCHMARK(BM_GrcgWordsFullScreen);

std::vector<uint8_t> pictureSamples() {
  std::vector<uint8_t> samples(256 * 256);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<uint8_t>((i * 7 + i / 256 * 13) & 0xFF);
  }
  return samples;
}

void BM_GrPixelRowPicture(benchmark::State& state) {
  Rig rig;
  GraphicsCallLayer layer{rig.machine, rig.driver};
  const std::vector<uint8_t> samples = pictureSamples();
  for (auto _ : state) {
    for (int row = 0; row < 256; ++row) {
      layer.grPixelRow(
          192, 327 - row,
          std::span<const uint8_t>(samples).subspan(static_cast<std::size_t>(row) * 256, 256), 256);
    }
    benchmark::DoNotOptimize(rig.machine.graphicsVram().plane(0, 0).data());
  }
  state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_GrPixelRowPicture);

void BM_LookupPass65536(benchmark::State& state) {
  const std::vector<uint8_t> samples = pictureSamples();
  std::vector<uint8_t> out(samples.size());
  std::array<uint8_t, 256> lut{};
  for (std::size_t i = 0; i < lut.size(); ++i)
    lut[i] = static_cast<uint8_t>(i / 16);
  for (auto _ : state) {
    for (std::size_t i = 0; i < samples.size(); ++i)
      out[i] = lut[samples[i]];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_LookupPass65536);

}  // namespace
}  // namespace yomitas::graphics

BENCHMARK_MAIN();
