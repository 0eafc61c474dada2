// The window's costs: composing one 640 x 400 frame from the machine, next to a memcpy of the
// 1 MB frame it fills (the target is within 4 times of it), and the CPU the window uses over
// 5 seconds under a private Xvfb while the program waits for a key (the target is under 2 %).
// Also one SNAP of the busy screen: its four dumps encoded and written (the target is under 2 ms).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

#include "host/command_line/options.h"
#include "host/headless/headless_runner.h"
#include "host/screen/dumps.h"
#include "host/screen/frame_composer.h"
#include "host/support/run_program.h"
#include "host/window/window.h"
#include "support/xvfb_server.h"
#include "viewer/system.h"

namespace {

using yomitas::host::FrameComposer;
using yomitas::platform::Machine;

// A busy screen: every pixel in some colour, every text cell a character, a third of them reverse.
void fillScreen(Machine& m) {
  m.out8(0x6A, 1);
  for (int k = 0; k < 4; ++k) {
    auto plane = m.graphicsVram().accessPlane(k);
    for (int at = 0; at < yomitas::platform::GraphicsVram::kPlaneBytes; ++at) {
      plane[static_cast<std::size_t>(at)] = static_cast<uint8_t>(at * (k + 7));
    }
  }
  for (int cell = 0; cell < yomitas::platform::TextVram::kCells; ++cell) {
    m.textVram().setCharWord(cell, static_cast<uint16_t>('A' + cell % 26));
    m.textVram().setAttrWord(cell, cell % 3 == 0 ? 0xC5 : 0xE1);
  }
}

// Argument 1: the busy screen; 0: the graphics alone under a blank text screen.
void BM_ComposeFrame(benchmark::State& state) {
  yomitas::platform::VirtualClock clock;
  Machine machine(yomitas::platform::MachineSettings{}, clock);
  fillScreen(machine);
  if (state.range(0) == 0) {
    for (int cell = 0; cell < yomitas::platform::TextVram::kCells; ++cell) {
      machine.textVram().setCharWord(cell, 0x20);
      machine.textVram().setAttrWord(cell, 0xE1);
    }
  }
  std::vector<uint32_t> frame(FrameComposer::kPixels);
  FrameComposer composer;
  for (auto _ : state) {
    composer.compose(machine, FrameComposer::Frame(frame.data(), frame.size()), {true, true});
    benchmark::DoNotOptimize(frame.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameComposer::kPixels * 4);
}
BENCHMARK(BM_ComposeFrame)->Arg(0)->Arg(1);

void BM_MemcpyFrame(benchmark::State& state) {
  std::vector<uint32_t> from(FrameComposer::kPixels, 0x123456);
  std::vector<uint32_t> to(FrameComposer::kPixels);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * FrameComposer::kPixels * 4);
}
BENCHMARK(BM_MemcpyFrame);

// A fresh writer each time, so that the PNG is encoded every time, as for a changed screen.
// Argument 0: the viewer's start-up screen; 1: the busy screen (noise does not deflate).
void BM_Snap(benchmark::State& state) {
  yomitas::platform::VirtualClock clock;
  yomitas::platform::MachineSettings settings;
  settings.drives = {{'A', yomitas::host::bundledSampleDirectory("")}};
  Machine machine(settings, clock);
  if (state.range(0) == 0) {
    yomitas::host::HeadlessRunner runner({}, clock, {});
    machine.setHost(&runner);
    yomitas::host::runProgram(machine, [](Machine& m) { yomitas::viewer::System(m).run(); });
    machine.setHost(nullptr);
  } else {
    fillScreen(machine);
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "yomitas-snap-XXXXXX").string();
  const std::filesystem::path dir = mkdtemp(pattern.data());
  for (auto _ : state) {
    yomitas::host::DumpWriter(dir).write(machine, "snap");
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Snap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The power-on screen, with the cursor blinking (argument 1) or hidden as the viewer keeps it
// (0), and a program that polls for a key as the viewer's key wait does, for 5 seconds.
void BM_WindowIdleCpu(benchmark::State& state) {
  yomitas::testing::XvfbServer xvfb;
  if (xvfb.display().empty()) {
    state.SkipWithError(xvfb.error().c_str());
    return;
  }
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);  // no session bus beside a private Xvfb
  for (auto _ : state) {
    yomitas::platform::RealClock clock;
    Machine machine(yomitas::platform::MachineSettings{}, clock);
    yomitas::host::Window window(yomitas::host::WindowSettings{}, std::cerr);
    machine.setHost(&window);
    machine.textVram().setCursorVisible(state.range(0) != 0);
    machine.idle();  // the first frame
    const double cpu_before = cpuSeconds();
    const int64_t start_ms = clock.nowMs();
    while (!machine.keyboard().waiting() && clock.nowMs() - start_ms < 5000) {
      machine.idle();
    }
    const double wall = static_cast<double>(clock.nowMs() - start_ms) / 1000.0;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = (cpuSeconds() - cpu_before) / wall * 100.0;
    state.counters["idles"] = static_cast<double>(machine.idleCount());
  }
}
BENCHMARK(BM_WindowIdleCpu)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
