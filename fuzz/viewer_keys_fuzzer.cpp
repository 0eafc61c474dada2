// A bounded stream of keys, typed text, mouse actions and waits driving the whole viewer from
// start-up, through the headless runner on a virtual clock, over a drive of real and broken
// images. Beyond not crashing it checks: the run ends only by switching off or by the process's
// own exit; the hardware cursor stays inside the 80 x 25 text screen; the machine's clock moved
// by no more than the waits asked for plus a bounded time per step (no wait without end); and
// every file of the drive is unchanged afterwards (its inode, size, modification and change
// times, and the bytes of the small ones).
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "fuzz_input.h"
#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/keys/named_keys.h"
#include "platform/machine.h"
#include "reset_after_run.h"
#include "temp_directory.h"
#include "viewer/system.h"

namespace {

namespace fs = std::filesystem;
using yomitas::host::ScriptStep;

constexpr std::size_t kMaxSteps = 200;
constexpr int64_t kMaxWaitMs = 5000;
// The longest the program may keep the clock running on its own for one step (a beep, a
// message shown for a while).
constexpr int64_t kMaxStepMs = 10000;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "viewer_keys: %s\n", what);
    std::abort();
  }
}

std::string contents(const fs::path& path) {
  return yomitas::fuzz::readFile(path).value_or(std::string());
}

// Drive A: as the viewer finds it: whole images, a short one, an empty one, a longer one, one
// with a lower-case host name, and a subdirectory, with every file's bytes and time recorded.
class SampleDrive {
 public:
  SampleDrive() {
    const fs::path data = fs::path(YOMITAS_SOURCE_DIR) / "data" / "ECHODATA";
    const fs::path dir = root_.path() / "ECHODATA";
    fs::create_directories(dir / "sub");
    fs::copy_file(data / "CT01.IMG", dir / "CT01.IMG");
    fs::copy_file(data / "MR01.IMG", dir / "sub" / "mr01.img");
    const std::string ct = contents(data / "CT01.IMG");
    write(dir / "SHORT.IMG", ct.substr(0, 40000));
    write(dir / "EMPTY.IMG", "");
    write(dir / "LONG.IMG", ct + ct.substr(0, 100));
    write(dir / "ankle.img", contents(data / "ANKLE.IMG"));
    write(dir / "NOTES.TXT", "not an image\n");
    for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
      if (entry.is_regular_file()) {
        files_[entry.path()] = yomitas::fuzz::recordFile(entry.path());
      }
    }
  }

  const fs::path& path() const { return root_.path(); }

  bool unchanged() const {
    for (const auto& [path, recorded] : files_) {
      if (!(yomitas::fuzz::recordFile(path) == recorded)) {
        return false;
      }
    }
    return true;
  }

 private:
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }

  yomitas::fuzz::TempDirectory root_;
  std::map<fs::path, yomitas::fuzz::FileRecord> files_;
};

// One step from the input: mostly the keys the viewer answers to, sometimes anything.
ScriptStep takeStep(yomitas::fuzz::FuzzInput& in, int64_t& waited_ms) {
  constexpr auto& keys = yomitas::host::kNamedKeys;
  const uint8_t kind = in.byte();
  switch (kind % 10) {
    case 0:
    case 1:
    case 2:
    case 3: {
      const auto& key = keys[in.byte() % std::size(keys)];
      const uint8_t modifier = kind >= 200   ? yomitas::platform::scan::kShift
                               : kind >= 180 ? yomitas::platform::scan::kCtrl
                                             : uint8_t{0};
      return yomitas::host::TapKey{key.scan, key.character, modifier};
    }
    case 4: {
      const auto text = in.bytes(in.between(1, 24));
      return yomitas::host::TypeText{{text.begin(), text.end()}};
    }
    case 5: {
      const auto& key = keys[in.byte() % std::size(keys)];
      if (kind & 0x80) {
        return yomitas::host::ReleaseKey{key.scan};
      }
      return yomitas::host::HoldKey{key.scan, key.character};
    }
    case 6:
      return yomitas::host::MouseClick{(kind & 0x10) != 0, (kind & 0x20) != 0};
    case 7:
      return yomitas::host::MouseMove{static_cast<int8_t>(in.byte()) * 4,
                                      static_cast<int8_t>(in.byte()) * 4};
    case 8: {
      const int64_t ms = in.word() % (kMaxWaitMs + 1);
      waited_ms += ms;
      return yomitas::host::Wait{ms};
    }
    default:
      // A key the runner has no name for: any scan code and character.
      return yomitas::host::TapKey{static_cast<uint8_t>(in.byte() & 0x7F), in.byte(), 0};
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The drive outlives the runs (building it per run would cost more than the run); the harness
  // checks after every run that nothing on it changed.
  static const SampleDrive drive;

  yomitas::fuzz::FuzzInput in(data, size);
  std::vector<ScriptStep> steps;
  int64_t waited_ms = 0;
  while (!in.empty() && steps.size() < kMaxSteps) {
    steps.push_back(takeStep(in, waited_ms));
  }
  const std::size_t step_count = steps.size();

  static yomitas::platform::VirtualClock clock;
  static yomitas::platform::Machine machine(
      yomitas::platform::MachineSettings{{yomitas::platform::DriveMapping{'A', drive.path()}}},
      clock);
  const yomitas::fuzz::ResetAfterRun reset(machine);
  clock = {};
  yomitas::host::HeadlessRunner runner(
      std::move(steps), clock, [](const yomitas::platform::Machine&, const std::string&) {});
  machine.setHost(&runner);
  try {
    yomitas::viewer::System system(machine);
    system.run();
  } catch (const yomitas::platform::PowerOff&) {
  } catch (const yomitas::platform::ProcessExit&) {
  }
  machine.setHost(nullptr);

  const int cursor_cell = machine.textVram().cursorOffset() / 2;
  check(cursor_cell >= 0 && cursor_cell < yomitas::platform::TextVram::kCells,
        "the cursor left the text screen");
  check(clock.nowMs() <= waited_ms + static_cast<int64_t>(step_count + 1) * kMaxStepMs,
        "the clock ran on without end");
  check(drive.unchanged(), "a file of the drive changed");
  return 0;
}
