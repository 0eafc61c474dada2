// NIfTI-1 single files (.nii.gz) through the NIfTI C library's header: DT_UINT8, 256 x 256 x 1,
// or x N for a folder's stack, the samples unchanged with x fastest. The sform and qform flip
// the j axis, so that row 0 lies anterior and standard viewers show it at the top; i runs to the
// patient's left, so a viewer in the radiological convention (the patient's right on the screen's
// left, as DICOM viewers show) shows column 0 at the left, as the program does.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

// The gzip-compressed file of frames in the order given; description (UTF-8, cut where a
// character begins to descrip's 79 bytes) describes the source.
std::vector<uint8_t> encodeNifti(std::span<const SourceImage> frames,
                                 const std::string& description, const ExportSettings& settings,
                                 Warnings& warnings);

}  // namespace yomitas::exporting
