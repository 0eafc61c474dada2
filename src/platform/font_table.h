// The glyph tables of the character generator, generated at build time (tools/fontgen) from
// Debian's unifont and a console font, and compiled into the program. Present flags say which
// codes have a real glyph; the others are blank.
#pragma once

#include <cstdint>

namespace yomitas::platform::font {

inline constexpr int kJisCells = 94;  // first and second JIS bytes run from 21h to 7Eh

constexpr int jisIndex(int j1, int j2) {
  return (j1 - 0x21) * kJisCells + (j2 - 0x21);
}

extern const uint8_t kHalfWidth8x16[256][16];  // one-byte codes, the PC-98 set
extern const uint8_t kHalfWidth8x8[256][8];
extern const uint8_t kHalfWidthPresent[256];
extern const uint8_t kFullWidth16x16[kJisCells * kJisCells][32];  // rows of two bytes, left first
extern const uint8_t kFullWidthPresent[kJisCells * kJisCells];

}  // namespace yomitas::platform::font
