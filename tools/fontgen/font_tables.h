// The five glyph tables of the character generator, built from the source fonts, and their
// writing as the C++ source of platform/font_table.h's definitions.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "glyph.h"
#include "hex_font.h"
#include "jis_unicode.h"
#include "platform/font_table.h"
#include "psf_font.h"

namespace yomitas::fontgen {

inline constexpr std::size_t kJisCodes = platform::font::kJisCells * platform::font::kJisCells;

struct FontTables {
  std::array<HalfWidthRows, 256> half_width{};
  std::array<SmallRows, 256> small{};
  std::array<uint8_t, 256> half_width_present{};
  std::array<char32_t, 256> half_width_unicode{};
  std::array<FullWidthRows, kJisCodes> full_width{};
  std::array<uint8_t, kJisCodes> full_width_present{};
  std::array<char32_t, kJisCodes> full_width_unicode{};
};

// One-byte codes by the PC-98 set, JIS codes by iconv; glyphs from the .hex fonts, the 8 x 8 set
// from the console font where it has the character. The tables are large, so they live on the
// heap.
std::unique_ptr<FontTables> buildFontTables(const HexFont& unifont, const PsfFont& console,
                                            JisToUnicode& jis);

// `sources` names the input files in the generated file's opening comment.
void writeFontTableSource(const FontTables& tables, const std::string& sources, std::ostream& out);

}  // namespace yomitas::fontgen
