// The yomitas executable: reads the command line, then runs the viewer program on the stand-in
// machine in a window or headless, renders images with `yomitas render`, or exports their counts
// with `yomitas export`. Exit statuses are listed in support/exit_status.h and in --help.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string_view>

#include "host/command_line/options.h"
#include "host/export/command/export_main.h"
#include "host/headless/headless_front_end.h"
#include "host/opening/opening.h"
#include "host/render/render_command.h"
#include "host/support/exit_status.h"
#include "host/support/message_text.h"
#include "host/window/window_front_end.h"
#include "viewer/system.h"

namespace {

using namespace yomitas;

platform::MachineSettings machineSettings(const host::HostOptions& options) {
  platform::MachineSettings settings;
  settings.drives = options.drives;
  settings.graphics = options.graphics;
  return settings;
}

int runFrontEnd(const host::HostOptions& options, const host::Opening& opening,
                const host::Program& program) {
  if (options.headless) {
    return host::runHeadless(
        host::HeadlessSettings{opening.machine, options.keys, options.out_directory,
                               options.printer_file, options.pages_directory, opening.keys},
        program, STDIN_FILENO, std::cerr);
  }
  return host::runWindow(
      host::WindowFrontEndSettings{
          opening.machine, host::WindowSettings{options.scale, options.aspect, options.sound, "."},
          options.printer_file, options.pages_directory, opening.keys},
      program, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "render") {
    return host::renderMain(argc - 1, argv + 1, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  }
  if (argc > 1 && std::string_view(argv[1]) == "export") {
    // PNG, CSV and the summary here; the other formats' libraries only in the helper.
    return exporting::exportMain(argc - 1, argv + 1, argv[0], std::cout, std::cerr,
                                 ::isatty(STDERR_FILENO) == 1);
  }
  const host::CommandLine line = host::parseCommandLine(argc, argv, std::cout, std::cerr);
  if (!line.run) {
    return line.exit_status;
  }
  const host::Program program = [&line](platform::Machine& machine) {
    viewer::System system(machine, viewer::SystemSettings{line.options.program_path});
    system.run();
  };
  host::Opening opening;
  try {
    opening = host::prepareOpening(machineSettings(line.options), line.options.program_path,
                                   line.options.open, std::cerr);
  } catch (const host::OpeningError& error) {
    std::cerr << "yomitas: " << host::messageText(error.what()) << "\n";
    return host::exit_status::kUsage;
  }
  try {
    return runFrontEnd(line.options, opening, program);
  } catch (const std::exception& error) {
    std::cerr << "yomitas: " << host::messageText(error.what()) << "\n";
    return host::exit_status::kFailure;
  }
}
