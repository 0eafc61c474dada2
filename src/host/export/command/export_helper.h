// The export helper: the executable that writes DICOM, NIfTI and TIFF, linking the libraries
// those formats need, which the yomitas process never loads. It lies beside yomitas in the build
// tree, and under lib/yomitas/ of the prefix once installed; `yomitas export` execs it with its
// own arguments, so that it runs the whole command in the same process.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

namespace yomitas::exporting {

// Where the helper of the running executable is, or nothing when neither place holds it.
std::optional<std::filesystem::path> exportHelperPath();

// Replaces this process with the helper, argv (argv[0] "export") as its arguments. Returns only
// when that failed, having said why on err: exit_status::kFailure.
int execExportHelper(int argc, const char* const* argv, std::ostream& err);

}  // namespace yomitas::exporting
