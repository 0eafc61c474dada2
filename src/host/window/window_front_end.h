// The window front end: the machine on real time in an SDL2 window, the printer's outputs
// connected as the settings say, the page written and any failure shown in the window's title.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "host/keys/key_feed.h"
#include "host/support/run_program.h"
#include "host/window/window.h"
#include "platform/machine.h"

namespace yomitas::host {

struct WindowFrontEndSettings {
  platform::MachineSettings machine;
  WindowSettings window;
  std::optional<std::filesystem::path> printer_file;
  std::filesystem::path pages_directory = "printouts";
  std::vector<FeedStep> opening;  // played into the machine from its first idle
};

// When the program ends with a status other than 0 (the machine test's refusal), what it left on
// the text screen is written to err. Throws HostError when there is no display.
int runWindow(const WindowFrontEndSettings& settings, const Program& program, std::ostream& err);

}  // namespace yomitas::host
