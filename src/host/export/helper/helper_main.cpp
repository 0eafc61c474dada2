// yomitas-export, the export helper: writes DICOM, NIfTI and TIFF for `yomitas export`, which
// parses and checks the command line, then execs this with the request it made of it as its only
// argument (export_request.h). It is not a command of its own: any other command line is refused.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

#include "host/export/command/export_command.h"
#include "host/export/command/export_request.h"
#include "host/export/formats/helper_encoders.h"
#include "host/support/exit_status.h"

namespace {

using namespace yomitas::exporting;
namespace fs = std::filesystem;
namespace exit_status = yomitas::host::exit_status;

// DCMTK reads its data dictionary from DCMDICTPATH when it first needs it. Unless the user chose
// one, the helper's own, the entries of the attributes it writes, is read instead of Debian's whole
// dictionary, whose loading is much of a one-image export (bench/export_bench measures both).
void useOwnDictionary() {
  std::error_code error;
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  const fs::path own = binary.parent_path() / "yomitas-export.dic";
  if (!error && std::getenv("DCMDICTPATH") == nullptr && fs::is_regular_file(own, error)) {
    ::setenv("DCMDICTPATH", own.c_str(), 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<int> descriptor = argc == 2 ? requestDescriptor(argv[1]) : std::nullopt;
  if (!descriptor) {
    std::cerr << "yomitas-export: this is the helper of yomitas export, which runs it with "
                 "--request-fd=N alone; run yomitas export instead\n";
    return exit_status::kUsage;
  }
  ExportOptions options;
  try {
    options = readRequestFile(*descriptor);
  } catch (const RequestError& error) {
    std::cerr << "yomitas-export: " << error.what() << "\n";
    return exit_status::kFailure;
  }
  if (formatRow(options.format).writer != FormatWriter::kHelper) {
    std::cerr << "yomitas-export: the request is for " << formatRow(options.format).name
              << ", which yomitas writes itself\n";
    return exit_status::kFailure;
  }
  useOwnDictionary();
  return runExport(options, helperEncoders(), std::cerr, ::isatty(STDERR_FILENO) == 1);
}
