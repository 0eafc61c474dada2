// The DICOMDIR of a file-set: the directory of the DICOM files an export wrote, patient, study,
// series and image records as the General Purpose profile (STD-GEN-CD/DVD-RAM) has them, made by
// DCMTK's own directory code from the files themselves, so that a file it would refuse is
// refused here too. The file-set's UID is made from the records, so the same files give the same
// DICOMDIR.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

// The DICOMDIR's bytes for the files under directory named by file_ids ("S0001/I0001", each
// component up to eight of A-Z, 0-9 and '_'), listed in that order. Throws ExportError with
// DCMTK's reasons when a file cannot be listed (a required attribute empty, say) or the DICOMDIR
// cannot be made; nothing is written under directory.
std::vector<uint8_t> encodeDicomDir(const std::filesystem::path& directory,
                                    std::span<const std::string> file_ids, Warnings& warnings);

}  // namespace yomitas::exporting
