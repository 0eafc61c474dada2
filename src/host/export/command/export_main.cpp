/*
 * Parses the command line once and lets the format's table row decide where the export runs: in a
 * helper that replaces this process, or here with the basic encoders. A line not to be run ends
 * with the parser's status.
 */
#include "host/export/command/export_main.h"

#include "host/export/command/export_command.h"
#include "host/export/command/export_helper.h"
#include "host/export/command/export_options.h"
#include "host/export/formats/basic_encoders.h"

namespace yomitas::exporting {

int exportMain(int argc, const char* const* argv, std::string_view started_as, std::ostream& out,
               std::ostream& err, bool err_is_terminal) {
  const ExportCommandLine line = parseExportCommandLine(argc, argv, out, err);
  if (!line.run) {
    return line.exit_status;
  }
  if (formatRow(line.options.format).writer == FormatWriter::kHelper) {
    return execExportHelper(line.options, started_as, err);
  }
  return runExport(line.options, basicEncoders(), err, err_is_terminal);
}

}  // namespace yomitas::exporting
