// The PNG file of one image's counts, without text: 8-bit greyscale, row 0 at the top.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "viewer/count_image.h"

namespace yomitas::exporting {

// The signature, IHDR (8-bit greyscale, no interlace), sRGB (the counts read as grey levels),
// the rows in one IDAT and IEND. A text chunk may go after IHDR, which ends at byte 33.
std::vector<uint8_t> greyPng(std::span<const uint8_t, viewer::kImageBytes> samples);

}  // namespace yomitas::exporting
