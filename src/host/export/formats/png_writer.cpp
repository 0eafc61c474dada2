#include "host/export/formats/png_writer.h"

#include <zlib.h>

#include <optional>
#include <string>
#include <string_view>

#include "host/export/formats/grey_png.h"

namespace yomitas::exporting {
namespace {

// The signature and the IHDR chunk, after which the text chunk goes.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;
constexpr std::string_view kKeyword = "Description";

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

void append(std::vector<uint8_t>& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// The UTF-8 text in Latin-1, when every character of it has a code there.
std::optional<std::string> latin1(std::string_view utf8) {
  std::string text;
  for (std::size_t k = 0; k < utf8.size(); ++k) {
    const auto byte = static_cast<unsigned char>(utf8[k]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else if ((byte == 0xC2 || byte == 0xC3) && k + 1 < utf8.size()) {
      const auto next = static_cast<unsigned char>(utf8[++k]);
      text.push_back(static_cast<char>(((byte & 0x03) << 6) | (next & 0x3F)));
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// A whole chunk: length, type, data and the CRC of type and data.
std::vector<uint8_t> textChunk(std::string_view utf8) {
  std::vector<uint8_t> chunk(4, 0);
  const std::optional<std::string> plain = latin1(utf8);
  append(chunk, plain ? "tEXt" : "iTXt");
  append(chunk, kKeyword);
  chunk.push_back(0);
  if (plain) {
    append(chunk, *plain);
  } else {
    // No compression, and no language tag or translated keyword.
    chunk.insert(chunk.end(), {0, 0, 0, 0});
    append(chunk, utf8);
  }
  const auto length = static_cast<uint32_t>(chunk.size() - 8);
  for (int k = 0; k < 4; ++k) {
    chunk[static_cast<std::size_t>(k)] = static_cast<uint8_t>(length >> (24 - 8 * k));
  }
  const auto crc =
      crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  appendBigEndian(chunk, static_cast<uint32_t>(crc));
  return chunk;
}

}  // namespace

std::vector<uint8_t> encodePng(const SourceImage& image, std::string_view description) {
  std::vector<uint8_t> bytes = greyPng(image.samples);
  // greyPng writes no text; a text chunk may go anywhere after IHDR.
  const auto chunk = textChunk(description);
  bytes.insert(bytes.begin() + kHeaderBytes, chunk.begin(), chunk.end());
  return bytes;
}

}  // namespace yomitas::exporting
