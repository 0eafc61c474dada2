// The command line: `yomitas [options] [FOLDER|FILE.IMG]`. The program itself takes no
// arguments; these options set up the stand-in machine and the front end, the way an emulator's
// do, and the folder or file is what the machine shows as the program's data directory. Parsed
// with CLI11; --help lists every option, the key map and the exit statuses.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/support/exit_status.h"
#include "platform/machine.h"

namespace yomitas::host {

struct HostOptions {
  std::vector<platform::DriveMapping> drives;    // A: is the bundled samples unless given
  std::string program_path = "A:\\YOMITAS.EXE";  // Shift-JIS bytes, as the program reads it
  platform::GraphicsVariant graphics = platform::GraphicsVariant::kExtended;
  // Window
  int scale = 2;
  bool aspect = false;
  bool sound = true;
  // Both front ends
  std::optional<std::filesystem::path> printer_file;
  std::filesystem::path pages_directory = "printouts";
  // Headless
  bool headless = false;
  std::string keys;  // a file, or "-" for standard input
  std::filesystem::path out_directory;
  // A folder to show as the program's data directory, or a file to read at start from its folder;
  // checked to exist and to be readable.
  std::optional<std::filesystem::path> open;
};

// The directory A: shows when no --drive A= is given: the bundled sample images. started_as is
// argv[0], for finding the binary where there is no /proc.
std::filesystem::path bundledSampleDirectory(std::string_view started_as);

// The same, with the link that names the executable and PATH's value given (nullptr when PATH is
// not set).
std::filesystem::path bundledSampleDirectory(std::string_view started_as,
                                             const std::filesystem::path& self_link,
                                             const char* search_path);

struct CommandLine {
  HostOptions options;
  bool run = true;      // false when --help or --version answered, or on a usage error
  int exit_status = 0;  // the status to end with when run is false
};

// Parses argv; help, version and usage errors are written to out and err.
CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err);

}  // namespace yomitas::host
