#include "host/export/formats/grey_png.h"

#include <zlib.h>

#include <algorithm>
#include <string_view>

#include "host/support/deflate.h"

namespace yomitas::exporting {
namespace {

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// A chunk: its length, type and data, and the CRC of type and data.
void appendChunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  appendBigEndian(out, static_cast<uint32_t>(data.size()));
  const std::size_t from = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendBigEndian(out, static_cast<uint32_t>(crc32(crc32(0, nullptr, 0), out.data() + from,
                                                   static_cast<uInt>(out.size() - from))));
}

}  // namespace

std::vector<uint8_t> greyPng(std::span<const uint8_t, viewer::kImageBytes> samples) {
  constexpr std::size_t kSide = viewer::kImageSide;
  // Each row after its filter byte, 0 (none): the counts' rows gain little from the others,
  // and the deflater then sees the counts themselves.
  std::vector<uint8_t> rows((kSide + 1) * kSide, 0);
  for (std::size_t y = 0; y < kSide; ++y) {
    std::copy_n(samples.data() + y * kSide, kSide, rows.data() + y * (kSide + 1) + 1);
  }
  std::vector<uint8_t> header;
  appendBigEndian(header, static_cast<uint32_t>(kSide));
  appendBigEndian(header, static_cast<uint32_t>(kSide));
  header.insert(header.end(), {8, 0, 0, 0, 0});  // 8 bits, grey, deflate, filters, no interlace
  std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  appendChunk(bytes, "IHDR", header);
  const uint8_t perceptual = 0;
  appendChunk(bytes, "sRGB", std::span(&perceptual, 1));
  appendChunk(bytes, "IDAT", host::zlibStream(rows));
  appendChunk(bytes, "IEND", {});
  return bytes;
}

}  // namespace yomitas::exporting
