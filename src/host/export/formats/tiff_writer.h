// TIFF files through libtiff: one 8-bit grey page per image, row 0 at the top, deflate with the
// horizontal predictor, ImageDescription describing the page's image and DocumentName its DOS
// name (both ASCII, as TIFF's text is: other characters escaped \uxxxx), the resolution from the
// pixel spacing when one is given; a folder's stack is a multi-page file, one page per image in
// order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/export/formats/source_image.h"
#include "host/export/formats/stack_frames.h"

namespace yomitas::exporting {

// What a classic TIFF holds: 65,535 pages (its page numbers are 16-bit) and 4 GB (its offsets
// are 32-bit). A stack beyond either, counting each page at the most it could take, is written as
// BigTIFF, with 64-bit offsets.
struct ClassicTiffLimits {
  std::size_t pages = 65535;
  uint64_t bytes = uint64_t{1} << 32;
};

// Writes the file into fd (open for reading and writing, at offset 0), page by page, each page's
// samples fetched from samples as it comes. Throws ExportError when libtiff fails.
void writeTiff(std::span<const SourceImage> pages, FrameSamples& samples,
               const ExportSettings& settings, int fd, const ClassicTiffLimits& classic = {});

// The file's bytes, of pages held in memory.
std::vector<uint8_t> encodeTiff(std::span<const SourceImage> pages, const ExportSettings& settings,
                                const ClassicTiffLimits& classic = {});

}  // namespace yomitas::exporting
