// Character drawing: GD_KANJI fetches a glyph from the character generator (INT 18h function 14h)
// or from the system ROM's font table and draws it as a one-bit image in a foreground and a
// background colour with one of the five combine modes. A glyph is drawn whole or not at all.
#include <algorithm>
#include <array>

#include "graphics/graphics_driver.h"
#include "graphics/pixel_path.h"
#include "platform/sjis.h"

namespace yomitas::graphics {
namespace {

using platform::GraphicsVram;

constexpr int kMaxGlyphWidth = 16;
constexpr uint8_t kLastMode = 4;

// The one-byte codes whose 8 x 16 glyphs only the system ROM has, and their place in its table.
int romIndex(uint8_t code) {
  if (code == 0x7C)
    return 0;
  if (code == 0x7E)
    return 1;
  if (code >= 0x80 && code <= 0x9F)
    return 2 + (code - 0x80);
  if (code >= 0xE0)
    return 34 + (code - 0xE0);
  return -1;
}

// The character-generator code of a half-width character (font byte 0).
uint16_t halfWidthCode(uint8_t code) {
  if (code >= 0x20 && code <= 0x7F)
    return static_cast<uint16_t>(0x2900 + code);
  if (code >= 0xA0 && code <= 0xDF)
    return static_cast<uint16_t>(0x2980 + code);
  return 0x2B21;
}

// The new screen byte from source bits s and screen bits d.
uint8_t combine(uint8_t mode, uint8_t s, uint8_t d) {
  switch (mode) {
    case 0:
      return s;  // PSET
    case 1:
      return static_cast<uint8_t>(~s);  // PRESET
    case 2:
      return s | d;  // OR
    case 3:
      return s & d;  // AND
    default:
      return s ^ d;  // XOR
  }
}

}  // namespace

void GraphicsDriver::gdKanji() {
  waitIdle();
  uint16_t code = block_.word(4);
  if ((code >> 8) > 0x80) {
    code = platform::sjisToJis(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF));
    block_.setWord(4, code);
  }
  Glyph glyph;
  if (!loadGlyph(code, glyph)) {
    return;
  }
  const int32_t x = block_.signedWord(0);
  const int32_t y = block_.signedWord(2);
  const int32_t right = x + glyph.width_px - 1;
  const int32_t bottom = y + glyph.height_px - 1;
  const ViewPort& view = view_port_;
  // The screen test matters only for a view port the caller set beyond the planes.
  const bool inside = x >= view.x1 && y >= view.y1 && right <= view.x2 && bottom <= view.y2 &&
                      x >= 0 && y >= 0 && right < GraphicsVram::kWidth &&
                      bottom < GraphicsVram::kHeight;
  const uint8_t mode = block_.byte(6);
  if (!inside || mode > kLastMode) {
    return;
  }
  const bool given = block_.byte(7) != 0;
  drawOneBitImage(x, y, glyph, given ? block_.byte(8) : foreground_,
                  given ? block_.byte(9) : background_, mode);
}

bool GraphicsDriver::loadGlyph(uint16_t code, Glyph& glyph) const {
  const auto font = static_cast<uint8_t>(code >> 8);
  const auto low = static_cast<uint8_t>(code & 0xFF);
  if (font == 0 && romIndex(low) >= 0) {
    romGlyph(low, glyph);
    return true;
  }
  uint16_t bios_code = code;
  if (font == 0) {
    bios_code = halfWidthCode(low);
  } else if (font == 1) {
    bios_code = low;  // the 8 x 8 pattern of code 00xxh
  }
  std::array<uint8_t, platform::CharacterGenerator::kReplyBytes> reply{};
  machine_.characterGenerator().readPattern(bios_code, reply);
  const int height_px = reply[0] * 8;
  const int width_px = reply[1] * 8;
  const int bytes = reply[1] * height_px;
  if (width_px == 0 || height_px == 0 || width_px > kMaxGlyphWidth ||
      bytes > static_cast<int>(glyph.rows.size())) {
    return false;
  }
  glyph.width_px = width_px;
  glyph.height_px = height_px;
  std::copy_n(reply.begin() + 2, bytes, glyph.rows.begin());
  return true;
}

// The ROM table is found through the word at F990h:003Ah, which points just past it.
void GraphicsDriver::romGlyph(uint8_t code, Glyph& glyph) const {
  const auto& memory = machine_.memory();
  const auto table_end = memory.read16(platform::kRomFontPointer.linear());
  const platform::FarPointer table{platform::kRomFontPointer.segment,
                                   static_cast<uint16_t>(table_end - platform::kRomFontTableBytes)};
  const uint32_t start = table.linear() + static_cast<uint32_t>(romIndex(code) * 16);
  glyph.width_px = 8;
  glyph.height_px = 16;
  for (uint32_t row = 0; row < 16; ++row) {
    glyph.rows[row] = memory.read8(start + row);
  }
}

namespace {

// Each plane's source row is the glyph row, its inverse, all ones or all zeros, depending on
// whether the foreground, the background, both or neither colour has that plane's bit. It is
// shifted to x and combined byte by byte; only pixels x .. x + width - 1 change. The combine mode
// is a template argument, so that no row decides it again.
template <uint8_t kMode>
void drawGlyphRows(std::array<uint8_t*, GraphicsVram::kPlanes> planes, int32_t x, int32_t y,
                   const Glyph& glyph, uint8_t foreground, uint8_t background) {
  const int row_bytes = glyph.width_px / 8;
  const uint32_t width_mask = (1u << glyph.width_px) - 1;
  const int align = 24 - (x & 7) - glyph.width_px;  // places the row in a 3-byte window
  const uint32_t mask = width_mask << align;
  for (int r = 0; r < glyph.height_px; ++r) {
    uint32_t bits = 0;
    for (int b = 0; b < row_bytes; ++b) {
      bits = (bits << 8) |
             glyph.rows[static_cast<std::size_t>(r) * static_cast<std::size_t>(row_bytes) +
                        static_cast<std::size_t>(b)];
    }
    const int32_t offset = (y + r) * GraphicsVram::kBytesPerRow + x / 8;
    for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
      const bool in_foreground = ((foreground >> k) & 1) != 0;
      const bool in_background = ((background >> k) & 1) != 0;
      const uint32_t source = in_foreground && in_background ? width_mask
                              : in_background                ? ~bits & width_mask
                              : in_foreground                ? bits
                                                             : 0;
      const uint32_t shifted = source << align;
      uint8_t* plane = planes[static_cast<std::size_t>(k)] + offset;
      for (int j = 0; j < 3; ++j) {
        const auto m = static_cast<uint8_t>((mask >> (16 - 8 * j)) & 0xFF);
        if (m == 0) {
          continue;
        }
        const auto s = static_cast<uint8_t>((shifted >> (16 - 8 * j)) & 0xFF);
        plane[j] = static_cast<uint8_t>((plane[j] & ~m) | (combine(kMode, s, plane[j]) & m));
      }
    }
  }
}

}  // namespace

void GraphicsDriver::drawOneBitImage(int32_t x, int32_t y, const Glyph& glyph, uint8_t foreground,
                                     uint8_t background, uint8_t mode) {
  if (path_ == DrawingPath::kPixels) {
    pixel_path::oneBitImage(machine_.graphicsVram(), x, y, glyph, foreground, background, mode);
    return;
  }
  const auto planes = machine_.graphicsVram().accessPlanes();
  switch (mode) {
    case 0:
      drawGlyphRows<0>(planes, x, y, glyph, foreground, background);
      break;
    case 1:
      drawGlyphRows<1>(planes, x, y, glyph, foreground, background);
      break;
    case 2:
      drawGlyphRows<2>(planes, x, y, glyph, foreground, background);
      break;
    case 3:
      drawGlyphRows<3>(planes, x, y, glyph, foreground, background);
      break;
    default:
      drawGlyphRows<4>(planes, x, y, glyph, foreground, background);
      break;
  }
}

}  // namespace yomitas::graphics
