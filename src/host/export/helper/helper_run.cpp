#include "host/export/helper/helper_run.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <system_error>

#include "host/export/command/export_command.h"
#include "host/export/command/export_request.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/helper_encoders.h"
#include "host/support/exit_status.h"
#include "host/support/message_text.h"
#include "host/support/own_executable.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
namespace exit_status = host::exit_status;

// DCMTK reads its data dictionary from DCMDICTPATH when it first needs it. Unless the user chose
// one, the helper's own, the entries of the attributes it writes, is read instead of Debian's whole
// dictionary, whose loading is much of a one-image export (bench/export_bench measures both). The
// network module reads the command group's
// attributes, which that one lacks, so the helper that sends keeps the whole dictionary.
void useOwnDictionary(std::string_view started_as) {
  const std::optional<fs::path> binary = host::ownExecutable(started_as);
  if (!binary) {
    return;
  }
  std::error_code error;
  const fs::path own = binary->parent_path() / "yomitas-export.dic";
  if (std::getenv("DCMDICTPATH") == nullptr && fs::is_regular_file(own, error)) {
    ::setenv("DCMDICTPATH", own.c_str(), 0);
  }
}

// Why this helper does not run options, or nothing when it does.
std::optional<std::string> notOurs(const ExportOptions& options, Sender sender) {
  if (formatRow(options.format).writer != FormatWriter::kHelper) {
    return "the request is for " + std::string(formatRow(options.format).name) +
           ", which yomitas writes itself";
  }
  if (options.send.sending() && sender == nullptr) {
    return std::string("the request sends the files, which yomitas-send does");
  }
  if (!options.send.sending() && sender != nullptr) {
    return std::string("the request sends nothing, which yomitas-export does");
  }
  return std::nullopt;
}

}  // namespace

int runExportHelper(int argc, char** argv, std::string_view name, Sender sender) {
  const std::optional<int> descriptor = argc == 2 ? requestDescriptor(argv[1]) : std::nullopt;
  if (!descriptor) {
    std::cerr << name
              << ": this is the helper of yomitas export, which runs it with --request-fd=N alone; "
                 "run yomitas export instead\n";
    return exit_status::kUsage;
  }
  ExportOptions options;
  try {
    options = readRequestFile(*descriptor);
  } catch (const RequestError& error) {
    std::cerr << name << ": " << host::messageText(error.what()) << "\n";
    return exit_status::kFailure;
  }
  if (const auto problem = notOurs(options, sender)) {
    std::cerr << name << ": " << host::messageText(*problem) << "\n";
    return exit_status::kFailure;
  }
  if (sender == nullptr) {
    useOwnDictionary(argv[0]);
  }
  try {
    if (options.format == ExportFormat::kDicom) {
      loadDicomDictionary();
    }
  } catch (const std::bad_alloc&) {
    std::cerr << name << ": out of memory\n";
    return exit_status::kFailure;
  } catch (const std::exception& error) {
    std::cerr << name << ": " << host::messageText(error.what()) << "\n";
    return exit_status::kFailure;
  }
  return runExport(options, helperEncoders(), sender, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace yomitas::exporting
