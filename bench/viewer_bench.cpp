// The viewer's drawing costs: DrawImage of one 256 x 256 image with its progress lines, next to
// the physical floor of the same work measured in the same run (one table look-up pass over the
// 65,536 samples and the 4 x 8,192 plane bytes written), and the whole start-up from an empty
// machine to the start-up screen.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

#include "platform/machine.h"
#include "viewer/picture.h"
#include "viewer/system.h"

namespace {

using namespace yomitas;

viewer::CountImage randomImage() {
  viewer::CountImage image{};
  std::mt19937 random(1993);
  for (auto& sample : image) {
    sample = static_cast<uint8_t>(random());
  }
  return image;
}

struct DrawingRig {
  DrawingRig() : machine(platform::MachineSettings{}, clock) {
    plot.plInit(4, 1);
    viewer::BuildDisplayLut(128, 256, 16, lut);
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  graphics::GraphicsDriver driver{machine};
  graphics::GraphicsCallLayer graphics{machine, driver};
  console::Console console{machine, driver};
  plot::PlotPackage plot{console, graphics};
  ui::Panels panels{plot, console, graphics};
  viewer::Picture picture{graphics, panels};
  viewer::DisplayLut lut{};
  viewer::CountImage image = randomImage();
};

void BM_DrawImage(benchmark::State& state) {
  const auto rig = std::make_unique<DrawingRig>();
  for (auto _ : state) {
    rig->picture.DrawImage(rig->image, rig->lut, 141, 396, 71, 326);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_DrawImage);

// The least any drawing of the picture must do: look every sample up once and write each of the
// 32 plane bytes of a row in the four planes, eight pixels' bits gathered at a time.
void BM_DrawImageFloor(benchmark::State& state) {
  const auto rig = std::make_unique<DrawingRig>();
  std::array<uint8_t, 256> colours{};
  constexpr uint64_t kLowBits = 0x0101010101010101;
  constexpr uint64_t kGather = 0x8040201008040201;  // byte 0's bit to bit 63, byte 7's to bit 56
  for (auto _ : state) {
    for (int j = 0; j < 256; ++j) {
      const uint8_t* row = rig->image.data() + 256 * j;
      for (int x = 0; x < 256; ++x) {
        colours[static_cast<std::size_t>(x)] = rig->lut[row[x]];
      }
      const std::size_t offset = static_cast<std::size_t>(73 + j) * 80 + 141 / 8;
      for (int plane = 0; plane < 4; ++plane) {
        auto bytes = rig->machine.graphicsVram().accessPlane(plane);
        for (std::size_t k = 0; k < 32; ++k) {
          uint64_t eight = 0;
          std::memcpy(&eight, colours.data() + 8 * k, sizeof eight);
          bytes[offset + k] = static_cast<uint8_t>((((eight >> plane) & kLowBits) * kGather) >> 56);
        }
      }
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * 65536);
}
BENCHMARK(BM_DrawImageFloor);

// From a machine just switched on to the start-up screen; the machine without a host switches
// itself off at the program's first idle.
void BM_StartUp(benchmark::State& state) {
  for (auto _ : state) {
    platform::VirtualClock clock;
    auto machine = std::make_unique<platform::Machine>(platform::MachineSettings{}, clock);
    viewer::System system(*machine);
    try {
      system.run();
    } catch (const platform::PowerOff&) {
    }
    benchmark::DoNotOptimize(machine->graphicsVram().plane(0, 0).data());
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
