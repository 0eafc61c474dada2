// The yomitas executable: reads the command line, then runs the viewer program on the stand-in
// machine in a window or headless, or renders images with `yomitas render`. Exit statuses are
// listed in options.h and in --help.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string_view>

#include "host/front_ends.h"
#include "host/host_error.h"
#include "host/options.h"
#include "host/render_command.h"
#include "viewer/system.h"

int main(int argc, char** argv) {
  using namespace yomitas;
  if (argc > 1 && std::string_view(argv[1]) == "render") {
    return host::renderMain(argc - 1, argv + 1, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  }
  const host::CommandLine line = host::parseCommandLine(argc, argv, std::cout, std::cerr);
  if (!line.run) {
    return line.exit_status;
  }
  const host::Program program = [&line](platform::Machine& machine) {
    viewer::System system(machine, viewer::SystemSettings{line.options.program_path});
    system.run();
  };
  try {
    return line.options.headless ? host::runHeadless(line.options, program, STDIN_FILENO, std::cerr)
                                 : host::runWindow(line.options, program, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "yomitas: " << error.what() << "\n";
    return host::exit_status::kFailure;
  }
}
