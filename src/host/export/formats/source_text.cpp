/*
 * Builds the descriptions that exported files carry and turns UTF-8 into ASCII. The two
 * description functions return their text unescaped, so a format limited to ASCII needs the result
 * passed through asciiEscaped. That walks the text a character at a time, with codePointAt giving
 * both the character and the number of bytes to move on.
 */
#include "host/export/formats/source_text.h"

#include <cstdint>
#include <cstdio>

namespace yomitas::exporting {
namespace {

// The code point of the UTF-8 sequence at text[at], and its length; U+FFFD for a byte that
// begins no sequence (the texts given are UTF-8, so none should).
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t& length) {
  const auto lead = static_cast<uint8_t>(text[at]);
  length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  // A sequence cut off by the end of the text also counts as one byte, so nothing is read past the
  // end and the caller's loop still advances.
  if ((lead >= 0x80 && lead < 0xC0) || at + length > text.size()) {
    length = 1;
    return U'\uFFFD';
  }
  constexpr uint8_t kLeadBits[] = {0x7F, 0x1F, 0x0F, 0x07};
  uint32_t code = lead & kLeadBits[length - 1];
  for (std::size_t k = 1; k < length; ++k) {
    code = (code << 6) | (static_cast<uint8_t>(text[at + k]) & 0x3F);
  }
  return static_cast<char32_t>(code);
}

}  // namespace

std::string imageDescription(const SourceImage& image, const ExportSettings& settings) {
  return settings.source_paths ? image.path_text : image.dos_name;
}

std::string stackDescription(std::span<const SourceImage> frames, const ExportSettings& settings) {
  if (frames.empty()) {
    return "no images";
  }
  if (settings.source_paths) {
    return frames.front().folder_text;
  }
  if (frames.size() == 1) {
    return "1 image, " + frames.front().dos_name;
  }
  return std::to_string(frames.size()) + " images, " + frames.front().dos_name + " to " +
         frames.back().dos_name;
}

std::string asciiEscaped(std::string_view utf8) {
  std::string text;
  std::size_t length = 1;
  for (std::size_t at = 0; at < utf8.size(); at += length) {
    const char32_t c = codePointAt(utf8, at, length);
    if (c == U'\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      text.push_back(static_cast<char>(c));
    } else {
      // The longest escape is ten characters and the terminator.
      char escape[16];
      const bool wide = c > 0xFFFF;
      std::snprintf(escape, sizeof escape, wide ? "\\U%08x" : "\\u%04x", static_cast<unsigned>(c));
      text += escape;
    }
  }
  return text;
}

}  // namespace yomitas::exporting
