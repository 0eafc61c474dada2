// TIFF files through libtiff: one 8-bit grey page per image, row 0 at the top, deflate with the
// horizontal predictor, ImageDescription describing the page's image and DocumentName its DOS
// name (both ASCII, as TIFF's text is: other characters escaped \uxxxx), the resolution from the
// pixel spacing when one is given; a folder's stack is a multi-page file, one page per image in
// order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

std::vector<uint8_t> encodeTiff(std::span<const SourceImage> pages, const ExportSettings& settings);

}  // namespace yomitas::exporting
