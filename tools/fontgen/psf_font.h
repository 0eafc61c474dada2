// An 8 x 8 Linux console font (PSF1 or PSF2, gzip-compressed or plain) with its Unicode table,
// looked up by code point. It supplies the one-byte glyphs of the 8 x 8 set.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "glyph.h"

namespace yomitas::fontgen {

class PsfFont {
 public:
  // Throws std::runtime_error when the file cannot be read, is not a PSF font, has no Unicode
  // table or its glyphs are not 8 x 8.
  explicit PsfFont(const std::string& path);

  const SmallRows* find(char32_t code_point) const;

 private:
  void parsePsf1(const std::vector<uint8_t>& file);
  void parsePsf2(const std::vector<uint8_t>& file);
  void addGlyph(char32_t code_point, const uint8_t* rows);

  std::string path_;
  std::unordered_map<char32_t, SmallRows> glyphs_{};
};

}  // namespace yomitas::fontgen
