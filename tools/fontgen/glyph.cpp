// Fitting source glyphs into the character generator's 8 x 16, 16 x 16 and 8 x 8 cells.
#include "glyph.h"

namespace yomitas::fontgen {
namespace {

uint8_t squeezeRow(uint16_t row) {
  unsigned out = 0;
  for (int column = 0; column < 8; ++column) {
    // Column 0 reads bits 15 and 14, column 7 bits 1 and 0, so 0x4001 becomes 0x81.
    const unsigned pair = (row >> (14 - 2 * column)) & 3U;
    if (pair != 0) {
      out |= 0x80U >> column;
    }
  }
  return static_cast<uint8_t>(out);
}

}  // namespace

HalfWidthRows fitHalfWidth(const Glyph& glyph) {
  HalfWidthRows out{};
  for (std::size_t r = 0; r < out.size(); ++r) {
    const uint16_t row = glyph.rows[r];
    out[r] = glyph.width_px == 16 ? squeezeRow(row) : static_cast<uint8_t>(row >> 8);
  }
  return out;
}

FullWidthRows fitFullWidth(const Glyph& glyph) {
  FullWidthRows out{};
  for (std::size_t r = 0; r < glyph.rows.size(); ++r) {
    // Moving the high byte down four bits leaves four blank columns on each side: 0xFF00 becomes
    // 0x0FF0, stored as 0x0F, 0xF0.
    const uint16_t row = glyph.width_px == 16 ? glyph.rows[r] : glyph.rows[r] >> 4;
    out[2 * r] = static_cast<uint8_t>(row >> 8);
    out[2 * r + 1] = static_cast<uint8_t>(row & 0xFF);
  }
  return out;
}

SmallRows halveRows(const HalfWidthRows& rows) {
  SmallRows out{};
  for (std::size_t r = 0; r < out.size(); ++r) {
    // Rows 14 and 15 make the last row. A stroke one row high survives, but a one-row gap between
    // strokes can close.
    out[r] = static_cast<uint8_t>(rows[2 * r] | rows[2 * r + 1]);
  }
  return out;
}

}  // namespace yomitas::fontgen
