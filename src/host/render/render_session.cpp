/*
 * Plays one image through the viewer on a virtual machine and brings back what its screen showed.
 * The key script drives the viewer through the runner, whose snap callback reads the viewer's
 * state and fills `taken` in the middle of the run. Afterwards an empty `taken` means failure;
 * otherwise the printed pages are added to it. Clock, machine and runner are made anew for each
 * call.
 */
#include "host/render/render_session.h"

#include <algorithm>
#include <optional>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/printer/printer_outputs.h"
#include "host/screen/dumps.h"
#include "host/screen/frame_composer.h"
#include "host/support/run_program.h"
#include "platform/clock.h"
#include "viewer/system.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> pagesIn(const fs::path& directory) {
  std::vector<fs::path> pages;
  std::error_code error;
  // A directory that cannot be opened gives an empty list. The iteration order is unspecified, so
  // the sort below is what puts the pages in name order.
  for (const auto& entry : fs::directory_iterator(directory, error)) {
    pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

}  // namespace

RenderedImage renderImage(const BatchJob& job, const RenderSettings& settings,
                          const fs::path& pages_directory) {
  platform::VirtualClock clock;
  platform::MachineSettings machine_settings;
  machine_settings.drives = {platform::DriveMapping{'A', job.drive, job.drive_names}};
  platform::Machine machine(machine_settings, clock);
  std::optional<PrinterOutputs> printer;
  if (settings.hard_copy) {
    printer.emplace(machine, std::nullopt, pages_directory);
  }
  std::optional<RenderedImage> taken;
  // The snap callback reads the viewer through this pointer, so it is set before runProgram starts
  // the run.
  const viewer::System* shown = nullptr;
  HeadlessRunner runner(
      parseKeyScript(renderKeyScript(settings.window, job.choice, settings.hard_copy)), clock,
      [&](const platform::Machine& at, const std::string&) {
        const viewer::ViewerState& state = shown->viewer().state();
        if (state.imageLoaded == 0) {
          return;  // the viewer reported the file and drew nothing
        }
        taken.emplace();
        taken->drawn = true;
        // The picture rectangle of the state is in plot coordinates, y upwards.
        const int left = settings.picture ? state.x0 : 0;
        // With 400 rows and a picture from y0 = 100 to y1 = 355, top is 400 - 1 - 355 = 44 and
        // height is 256.
        const int top = settings.picture ? FrameComposer::kHeight - 1 - state.y1 : 0;
        const int width = settings.picture ? state.x1 - state.x0 + 1 : FrameComposer::kWidth;
        const int height = settings.picture ? state.y1 - state.y0 + 1 : FrameComposer::kHeight;
        if (settings.indices) {
          taken->indexed = compositeIndices(at, left, top, width, height);
        } else {
          taken->png = compositePng(at, left, top, width, height);
        }
      });
  machine.setHost(&runner);
  {
    viewer::System system(machine);
    shown = &system;
    runProgram(machine, [&system](platform::Machine&) { system.run(); });
  }
  machine.setHost(nullptr);
  if (printer) {
    printer->powerOff();
  }
  // Empty when the callback returned early, and also when no SNAP was reached.
  if (!taken) {
    RenderedImage failed;
    failed.reason = "the viewer could not read it (it reported a read error)";
    return failed;
  }
  if (settings.hard_copy) {
    taken->pages = pagesIn(pages_directory);
  }
  return std::move(*taken);
}

}  // namespace yomitas::host
