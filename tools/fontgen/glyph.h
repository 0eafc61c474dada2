// One glyph of a source font as the generator handles it (rows of 16 bits, leftmost pixel in
// bit 15), and the shaping that fits it into a character-generator cell: as it is, centred in a
// wider cell, squeezed into a narrower one, or halved in height for the 8 x 8 set.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::fontgen {

struct Glyph {
  int width_px = 8;  // 8 or 16; an 8-wide glyph uses the high byte of each row
  std::array<uint16_t, 16> rows{};
};

using HalfWidthRows = std::array<uint8_t, 16>;  // 8 x 16, one byte per row
using FullWidthRows = std::array<uint8_t, 32>;  // 16 x 16, two bytes per row, left byte first
using SmallRows = std::array<uint8_t, 8>;       // 8 x 8

// An 8-wide glyph as it is; a 16-wide one squeezed to 8 by OR-ing each pair of columns, so that
// no stroke of a kanji in the one-byte set is lost.
HalfWidthRows fitHalfWidth(const Glyph& glyph);

// A 16-wide glyph as it is; an 8-wide one centred in the 16 columns.
FullWidthRows fitFullWidth(const Glyph& glyph);

// 8 x 16 reduced to 8 x 8 by OR-ing each pair of rows.
SmallRows halveRows(const HalfWidthRows& rows);

}  // namespace yomitas::fontgen
