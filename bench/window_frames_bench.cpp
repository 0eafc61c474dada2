// The window's figures the page's are set beside (bench/page_bench.py runs both): the viewer's
// start to its first frame in the window (the window opened, the machine built, the program run
// to its first idle, where the start-up screen is presented), and a key to its frame (a DOWN or
// UP key event put in SDL's queue, the menu's bar moved and the frame presented), under a private
// Xvfb. The process's own start (exec, loading) is not in the first; bench/page_bench.py adds
// it from a run of `yomitas --help`. The key figure is the median of 21 keys.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "host/support/run_program.h"
#include "host/window/window.h"
#include "support/xvfb_server.h"
#include "viewer/system.h"

namespace {

using Clock = std::chrono::steady_clock;
using yomitas::platform::Machine;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Between the program and the window: notes when a frame showing a change has been presented,
// and puts the next key in SDL's queue.
class Probe final : public yomitas::platform::Host {
 public:
  Probe(yomitas::host::Window& window, Clock::time_point start, int keys)
      : window_(window), start_(start), keys_(keys) {}

  void pump(Machine& machine) override {
    window_.pump(machine);
    const uint64_t shown = machine.textVram().generation() + machine.graphicsVram().generation();
    if (first_frame_ms_ < 0) {
      first_frame_ms_ = msSince(start_);
    } else if (waiting_ && shown != before_) {
      key_ms_.push_back(msSince(key_sent_));
      waiting_ = false;
    }
    if (waiting_) {
      return;
    }
    if (static_cast<int>(key_ms_.size()) == keys_) {
      throw yomitas::platform::PowerOff();
    }
    sendKey(key_ms_.size() % 2 == 0 ? SDL_SCANCODE_DOWN : SDL_SCANCODE_UP);
    before_ = shown;
    key_sent_ = Clock::now();
    waiting_ = true;
  }

  double firstFrameMs() const { return first_frame_ms_; }
  double medianKeyMs() {
    std::sort(key_ms_.begin(), key_ms_.end());
    return key_ms_.empty() ? 0 : key_ms_[key_ms_.size() / 2];
  }

 private:
  // SDL itself, which the window loaded at run time (host/support/run_time_library.h).
  static void sendKey(SDL_Scancode code) {
    using PushEvent = int (*)(SDL_Event*);
    void* sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    const auto push = reinterpret_cast<PushEvent>(dlsym(sdl, "SDL_PushEvent"));
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      event.key.keysym.scancode = code;
      push(&event);
    }
  }

  yomitas::host::Window& window_;
  Clock::time_point start_;
  int keys_;
  double first_frame_ms_ = -1;
  std::vector<double> key_ms_;
  bool waiting_ = false;
  uint64_t before_ = 0;
  Clock::time_point key_sent_;
};

void BM_WindowFrames(benchmark::State& state) {
  yomitas::testing::XvfbServer xvfb;
  if (xvfb.display().empty()) {
    state.SkipWithError(xvfb.error().c_str());
    return;
  }
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  for (auto _ : state) {
    const auto start = Clock::now();
    yomitas::host::Window window(yomitas::host::WindowSettings{}, std::cerr);
    yomitas::platform::RealClock clock;
    yomitas::platform::MachineSettings settings;
    settings.drives = {yomitas::platform::DriveMapping{'A', YOMITAS_SOURCE_DIR "/data"}};
    Machine machine(settings, clock);
    Probe probe(window, start, 21);
    machine.setHost(&probe);
    yomitas::host::runProgram(machine, [](Machine& m) {
      yomitas::viewer::System system(m);
      system.run();
    });
    state.counters["first_frame_ms"] = probe.firstFrameMs();
    state.counters["key_to_frame_ms"] = probe.medianKeyMs();
  }
}
// One window a process: SDL opened again after its SDL_Quit finds no display under Xvfb, so
// bench/page_bench.py runs this five times.
BENCHMARK(BM_WindowFrames)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
