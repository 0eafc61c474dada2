// The cost of one COPY-key hard copy of a full 20-line screen (every text cell written, a menu bar
// in reverse, kanji, graphics over the whole screen) into an in-memory printer: the 52,414
// printer bytes, the page eject and the set-up; the closing beep runs on the virtual clock.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "hardcopy/hard_copy.h"
#include "support/screen_rig.h"

namespace {

using namespace yomitas;

struct CopyRig : plot::testing::ScreenRig {
  CopyRig() {
    plot.plInit(4, 1);
    machine.printer().addSink([this](uint8_t byte) { printed.push_back(byte); });
    fillText();
    fillGraphics();
  }

  // Every cell of the 20 lines: letters and digits, a kanji pair in every tenth pair of cells,
  // the panel's rows 3 and 4 in reverse.
  void fillText() {
    auto& text = machine.textVram();
    for (int row = 0; row < 20; ++row) {
      for (int column = 0; column < 80; ++column) {
        const int cell = row * 80 + column;
        const bool kanji = column % 20 == 10;
        const bool right_half = column % 20 == 11;
        uint16_t word = static_cast<uint16_t>('!' + (row * 80 + column) % 90);
        if (kanji) {
          word = 0x4114;  // JIS 3441h as text memory holds its left half
        } else if (right_half) {
          word = 0xC114;
        }
        text.setCharWord(cell, word);
        const bool reverse = (row == 2 || row == 3) && column >= 62;
        text.setAttrWord(cell, reverse ? 0xE5 : 0xE1);
      }
    }
  }

  void fillGraphics() {
    std::mt19937 random(1993);
    for (int plane = 0; plane < platform::GraphicsVram::kPlanes; ++plane) {
      for (auto& byte : machine.graphicsVram().accessPlane(plane)) {
        byte = static_cast<uint8_t>(random());
      }
    }
  }

  hardcopy::HardCopy hard_copy{machine, console, graphics};
  std::vector<uint8_t> printed;
};

void BM_HardCopy20Lines(benchmark::State& state) {
  const auto rig = std::make_unique<CopyRig>();
  rig->printed.reserve(64 * 1024);
  for (auto _ : state) {
    rig->printed.clear();
    rig->hard_copy.hardCopy();
    benchmark::DoNotOptimize(rig->printed.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(rig->printed.size()));
  state.counters["printer_bytes"] = static_cast<double>(rig->printed.size());
}
BENCHMARK(BM_HardCopy20Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
