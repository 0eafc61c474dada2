// The interactive costs of the whole viewer, each next to its floor in the same run: from RETURN
// on a file in the chooser to the picture drawn and the menu back, against reading the 65,536
// bytes and drawing them alone; and listing a directory of 300 images into the chooser, against
// the DOS listing alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "filechooser/chooser_rig.h"
#include "platform/machine.h"
#include "viewer/picture.h"
#include "viewer/system.h"

namespace {

using namespace yomitas;
namespace fs = std::filesystem;

constexpr uint8_t kReturnScan = 0x1C;
constexpr uint8_t kEscScan = 0x00;

// A drive holding `count` images of 65,536 bytes in `folder` (its root when empty), removed at
// the end.
class ImageFolder {
 public:
  explicit ImageFolder(int count, const std::string& folder = "ECHODATA") {
    std::string name = (fs::temp_directory_path() / "yomitas-bench-XXXXXX").string();
    root_ = ::mkdtemp(name.data());
    fs::create_directories(root_ / folder);
    std::vector<char> image(65536);
    for (std::size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<char>(i * 7 + i / 256);
    }
    for (int k = 0; k < count; ++k) {
      std::ofstream(root_ / folder / ("CT" + std::to_string(1000 + k) + ".IMG"), std::ios::binary)
          .write(image.data(), static_cast<std::streamsize>(image.size()));
    }
  }
  ~ImageFolder() { fs::remove_all(root_); }
  ImageFolder(const ImageFolder&) = delete;
  ImageFolder& operator=(const ImageFolder&) = delete;

  platform::MachineSettings settings() const {
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', root_}};
    return settings;
  }

 private:
  fs::path root_;
};

// Taps one key at every idle (pressed at one, released at the next) and lets timed waits end at
// once; `on_press` runs before each press and may switch the machine off.
class TappingHost : public platform::Host {
 public:
  TappingHost(platform::VirtualClock& clock, uint8_t scan, uint8_t character)
      : clock_(clock), scan_(scan), character_(character) {}

  std::function<void()> on_press;
  std::function<void()> on_release;

  void pump(platform::Machine& machine) override {
    if (pressed_) {
      machine.keyboard().release(scan_);
      pressed_ = false;
      if (on_release) {
        on_release();
      }
      return;
    }
    if (const auto deadline = machine.intervalTimer().deadlineMs()) {
      clock_.advanceToMs(*deadline);
      return;
    }
    if (on_press) {
      on_press();
    }
    machine.keyboard().press(scan_, character_);
    pressed_ = true;
  }

 private:
  platform::VirtualClock& clock_;
  uint8_t scan_;
  uint8_t character_;
  bool pressed_ = false;
};

// RETURN at every idle, on a drive with its images at the root and no data directory: the first
// RETURN opens the chooser on the drive list, the second lists A:\, the third chooses the first
// image; from then on each pair is menu item 1 and the chooser's remembered image. The time of a
// RETURN on the image runs until the program waits again, with the picture drawn and the menu
// back.
void BM_ReturnOnFileToPicture(benchmark::State& state) {
  const ImageFolder folder(4, "");
  platform::VirtualClock clock;
  platform::Machine machine(folder.settings(), clock);
  TappingHost host(clock, kReturnScan, 0x0D);
  int presses = 0;
  bool timing = false;
  std::chrono::steady_clock::time_point start;
  // The program acts on a key as soon as it is pressed and waits for its release only when it
  // next reads a key, so the work runs from the press of the RETURN on the file to its release.
  host.on_press = [&] {
    ++presses;
    if (presses >= 3 && presses % 2 == 1) {
      if (!state.KeepRunning()) {
        throw platform::PowerOff();
      }
      start = std::chrono::steady_clock::now();
      timing = true;
    }
  };
  host.on_release = [&] {
    if (timing) {
      state.SetIterationTime(
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
      timing = false;
    }
  };
  machine.setHost(&host);
  viewer::System system(machine);
  try {
    system.run();
  } catch (const platform::PowerOff&) {
  }
  machine.setHost(nullptr);
}
BENCHMARK(BM_ReturnOnFileToPicture)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor of the same: the image read through DOS and drawn through the display table.
void BM_ReadAndDrawFloor(benchmark::State& state) {
  const ImageFolder folder(1);
  platform::VirtualClock clock;
  platform::Machine machine(folder.settings(), clock);
  graphics::GraphicsDriver driver{machine};
  graphics::GraphicsCallLayer graphics{machine, driver};
  console::Console console{machine, driver};
  plot::PlotPackage plot{console, graphics};
  ui::Panels panels{plot, console, graphics};
  viewer::Picture picture{graphics, panels};
  viewer::ImageFile file{machine.dos()};
  plot.plInit(4, 1);
  viewer::DisplayLut lut{};
  viewer::BuildDisplayLut(128, 256, 16, lut);
  auto image = std::make_unique<viewer::CountImage>();
  const console::FixedText<50> path = "A:\\ECHODATA\\CT1000.IMG";
  for (auto _ : state) {
    int32_t max = 0;
    int32_t status = 0;
    file.ReadImage(path.view(), *image, max, status);
    picture.DrawImage(*image, lut, 141, 396, 71, 326);
    benchmark::DoNotOptimize(status);
  }
}
BENCHMARK(BM_ReadAndDrawFloor)->Unit(benchmark::kMicrosecond);

// The chooser over a directory of 300 images, left with ESC as soon as it waits: listing, sort,
// list drawn, name field shown.
void BM_ChooserListing300(benchmark::State& state) {
  const ImageFolder folder(300);
  auto rig = std::make_unique<filechooser::testing::ChooserRig>(folder.settings());
  TappingHost host(rig->clock, kEscScan, 0x1B);
  rig->machine.setHost(&host);
  console::FixedText<50> dir = "A:\\ECHODATA\\";
  console::FixedText<50> path;
  console::FixedText<13> name;
  int32_t status = 0;
  for (auto _ : state) {
    rig->chooser.ChooseFile(dir.bytes(), console::FixedText<4>(".IMG").view(), path.bytes(),
                            name.bytes(), status);
  }
  rig->machine.setHost(nullptr);
  state.counters["entries"] = static_cast<double>(rig->chooser.state().count);
}
BENCHMARK(BM_ChooserListing300)->Unit(benchmark::kMicrosecond);

void BM_DosListing300(benchmark::State& state) {
  const ImageFolder folder(300);
  platform::VirtualClock clock;
  platform::Machine machine(folder.settings(), clock);
  filechooser::DosDirectory directory{machine};
  std::vector<filechooser::FileEntry> entries(300);
  const console::FixedText<17> search = "A:\\ECHODATA\\*.IMG";
  for (auto _ : state) {
    int32_t count = 0;
    int32_t status = 0;
    directory.dosListDir(300, search.view(), entries, count, status);
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_DosListing300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
