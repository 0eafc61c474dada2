// PNG files of the counts (not the display's colours): 8-bit greyscale, row 0 at the top, with a
// text chunk describing the source.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

// description (UTF-8) goes in a tEXt chunk "Description" when it is Latin-1 text (as tEXt must
// be), else in an iTXt chunk of that keyword in UTF-8.
std::vector<uint8_t> encodePng(const SourceImage& image, std::string_view description);

}  // namespace yomitas::exporting
