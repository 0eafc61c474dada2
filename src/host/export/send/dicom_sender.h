// Storing exported DICOM files on an archive (a C-STORE SCP) through DCMTK's Storage SCU. Only the
// send helper links this, and with it DCMTK's network module.
#pragma once

#include <filesystem>
#include <functional>
#include <span>

#include "host/export/command/send_target.h"

namespace yomitas::exporting {

// A Sender: the files over one association, each file's SOP class proposed in Explicit VR Little
// Endian (as the files are written) and DCMTK's other uncompressed syntaxes after it; each file's
// C-STORE status kept. Nothing is retried.
SendOutcome sendDicomFiles(const SendTarget& target, std::span<const std::filesystem::path> files,
                           const std::function<bool()>& stop);

}  // namespace yomitas::exporting
