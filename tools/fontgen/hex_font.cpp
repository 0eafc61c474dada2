// Reads unifont .hex files. Lines of another width (the wide glyphs of other planes) and lines
// that do not parse are skipped: the generator only needs 8- and 16-wide glyphs of plane 0.
#include "hex_font.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace yomitas::fontgen {
namespace {

std::optional<unsigned> hexValue(std::string_view digits) {
  if (digits.empty() || digits.size() > 6) {
    return std::nullopt;
  }
  unsigned value = 0;
  for (const char c : digits) {
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else {
      return std::nullopt;
    }
    value = value * 16 + digit;
  }
  return value;
}

// The glyph of one line's pattern: 32 digits for 8 x 16, 64 for 16 x 16.
std::optional<Glyph> parsePattern(std::string_view pattern) {
  Glyph glyph;
  if (pattern.size() == 32) {
    glyph.width_px = 8;
  } else if (pattern.size() == 64) {
    glyph.width_px = 16;
  } else {
    return std::nullopt;
  }
  const std::size_t digits_per_row = pattern.size() / 16;
  for (std::size_t r = 0; r < 16; ++r) {
    const auto row = hexValue(pattern.substr(r * digits_per_row, digits_per_row));
    if (!row) {
      return std::nullopt;
    }
    glyph.rows[r] = static_cast<uint16_t>(glyph.width_px == 8 ? *row << 8 : *row);
  }
  return glyph;
}

}  // namespace

HexFont::HexFont(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    load(path);
  }
}

const Glyph* HexFont::find(char32_t code_point) const {
  const auto it = glyphs_.find(code_point);
  return it == glyphs_.end() ? nullptr : &it->second;
}

void HexFont::load(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  std::size_t loaded = 0;
  std::string line;
  while (std::getline(in, line)) {
    const std::string_view text(line);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) {
      continue;
    }
    const auto code_point = hexValue(text.substr(0, colon));
    auto pattern = text.substr(colon + 1);
    while (!pattern.empty() && (pattern.back() == '\r' || pattern.back() == ' ')) {
      pattern.remove_suffix(1);
    }
    const auto glyph = parsePattern(pattern);
    if (code_point && glyph) {
      glyphs_.emplace(static_cast<char32_t>(*code_point), *glyph);  // an earlier file wins
      ++loaded;
    }
  }
  if (loaded == 0) {
    throw std::runtime_error(path + " holds no glyph in the unifont .hex format");
  }
}

}  // namespace yomitas::fontgen
