// The export helper: the executable that writes DICOM, NIfTI and TIFF, linking the libraries
// those formats need, which the yomitas process never loads. It lies beside yomitas in the build
// tree, and under lib/yomitas/ of the prefix once installed, as is yomitas-send, the same helper
// that also stores the files on an archive (it alone links DCMTK's network module); `yomitas
// export` execs it, in the same process, with the command line's options as a request
// (export_request.h).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "host/export/command/export_options.h"

namespace yomitas::exporting {

// Where the helper for options is (yomitas-export, or yomitas-send with --send) beside the running
// executable, or nothing when neither place holds it. started_as is the name yomitas was started
// by (its argv[0]), which finds the executable where there is no /proc.
std::optional<std::filesystem::path> exportHelperPath(const ExportOptions& options,
                                                      std::string_view started_as);

// Replaces this process with the helper, handing it options. Returns only when that failed,
// having said why on err: exit_status::kFailure.
int execExportHelper(const ExportOptions& options, std::string_view started_as, std::ostream& err);

}  // namespace yomitas::exporting
