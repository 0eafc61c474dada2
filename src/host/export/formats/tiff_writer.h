// TIFF files through libtiff: one 8-bit grey page per image, row 0 at the top, deflate with the
// horizontal predictor, ImageDescription naming the source, the resolution from the pixel
// spacing; a folder's stack is a multi-page file, one page per image in order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

std::vector<uint8_t> encodeTiff(std::span<const SourceImage> pages, const ExportSettings& settings);

}  // namespace yomitas::exporting
