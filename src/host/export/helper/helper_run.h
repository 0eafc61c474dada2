// What the two export helpers do with their one argument: read the request it names, check that
// it is theirs, and run the export. yomitas-export writes DICOM, NIfTI and TIFF; yomitas-send
// writes DICOM too and stores it on an archive, and is the one that links DCMTK's network module,
// so that a plain export never loads it.
#pragma once

#include <string_view>

#include "host/export/command/send_target.h"

namespace yomitas::exporting {

// name is the helper's own, for its messages; sender is none in the helper that does not send.
int runExportHelper(int argc, char** argv, std::string_view name, Sender sender);

}  // namespace yomitas::exporting
