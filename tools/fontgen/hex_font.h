// Glyphs of fonts in the unifont .hex format ("CODE:ROWS", the code point in hex, then 16 rows of
// 8 or 16 pixels as hex digits), looked up by Unicode code point. Several files can be given: the
// first that has a code point supplies its glyph.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "glyph.h"

namespace yomitas::fontgen {

class HexFont {
 public:
  // Throws std::runtime_error when a file cannot be read or holds no glyph at all.
  explicit HexFont(const std::vector<std::string>& paths);

  const Glyph* find(char32_t code_point) const;

 private:
  void load(const std::string& path);

  std::unordered_map<char32_t, Glyph> glyphs_{};
};

}  // namespace yomitas::fontgen
