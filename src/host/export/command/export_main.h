// `yomitas export` as the yomitas process runs it: the command line parsed and checked once, then
// PNG, CSV and the summary written here, and DICOM, NIfTI and TIFF handed to the helper, which
// links their libraries (export_helper.h).
#pragma once

#include <iosfwd>
#include <string_view>

namespace yomitas::exporting {

// The whole command: argv[0] is "export"; started_as is the name yomitas was started by (its own
// argv[0]).
int exportMain(int argc, const char* const* argv, std::string_view started_as, std::ostream& out,
               std::ostream& err, bool err_is_terminal);

}  // namespace yomitas::exporting
