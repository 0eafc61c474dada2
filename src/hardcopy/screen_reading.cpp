// What the hard copy reads of the screen: the graphics dots of the page mapped for access (none
// while the graphics display is switched off) and the character patterns from the character
// generator, turned into printer column words.
#include <algorithm>

#include "hardcopy/hard_copy.h"

namespace yomitas::hardcopy {
namespace {

constexpr int kScreenRows = platform::GraphicsVram::kHeight;
constexpr int kRowBytes = platform::GraphicsVram::kBytesPerRow;
constexpr uint16_t kHalfWidthGlyph = 0x8000;  // DX = 8000h + code: the 8 x 16 pattern
constexpr int kPatternStart = 2;              // after the size header
constexpr int kGlyphRows = 16;
constexpr ColumnWord kGlyphBits = 0xFFFF;

uint16_t low16(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

}  // namespace

bool HardCopy::graphicsShown() const {
  return graphics_.screenSetting().display != 0;
}

void HardCopy::hcPixel(int32_t x, int32_t y, int32_t& colour) const {
  const int px = static_cast<int16_t>(low16(x));
  const int py = static_cast<int16_t>(low16(y));
  colour = 0;
  if (!graphicsShown() || px < 0 || px >= kPrinterColumns || py < 0 || py >= kScreenRows) {
    return;
  }
  const auto& vram = machine_.graphicsVram();
  colour = vram.pixel(vram.accessPage(), px, kScreenRows - 1 - py);
}

// Byte b of the row has a bit set for every pixel of that byte whose colour is not 0, that is
// which is set in any of the four planes.
HardCopy::DotRow HardCopy::dotRow(int32_t y) const {
  DotRow dots{};
  if (!graphicsShown() || y < 0 || y >= kScreenRows) {
    return dots;
  }
  const auto& vram = machine_.graphicsVram();
  const int page = vram.accessPage();
  const int offset = (kScreenRows - 1 - y) * kRowBytes;
  for (int plane = 0; plane < platform::GraphicsVram::kPlanes; ++plane) {
    const auto& bytes = vram.plane(page, plane);
    for (int b = 0; b < kRowBytes; ++b) {
      dots[b] |= bytes[offset + b];
    }
  }
  return dots;
}

// Without a branch per pixel: the dots of a picture follow no pattern a branch predictor could
// learn.
void HardCopy::orDotRow(const DotRow& dots, ColumnWord bit, BandColumns& band) {
  for (int b = 0; b < kRowBytes; ++b) {
    const ColumnWord byte = dots[b];
    for (int i = 0; i < 8; ++i) {
      band[b * 8 + i] |= bit * ((byte >> (7 - i)) & 1);
    }
  }
}

void HardCopy::hcAnkColumns(int32_t code, int32_t reverse, std::span<ColumnWord, 8> columns) {
  std::array<uint8_t, platform::CharacterGenerator::kReplyBytes> reply{};
  machine_.characterGenerator().readPattern(
      static_cast<uint16_t>(kHalfWidthGlyph + (low16(code) & 0xFF)), reply);
  std::fill(columns.begin(), columns.end(), 0);
  for (int row = 0; row < kGlyphRows; ++row) {
    const uint8_t bits = reply[kPatternStart + row];
    for (int c = 0; c < 8; ++c) {
      columns[c] |= static_cast<ColumnWord>((bits >> (7 - c)) & 1) << row;
    }
  }
  if (low16(reverse) != 0) {
    for (ColumnWord& column : columns) {
      column ^= kGlyphBits;
    }
  }
}

void HardCopy::hcKanjiColumns(int32_t code, int32_t reverse, std::span<ColumnWord, 16> columns) {
  std::array<uint8_t, platform::CharacterGenerator::kReplyBytes> reply{};
  machine_.characterGenerator().readPattern(low16(code), reply);
  std::fill(columns.begin(), columns.end(), 0);
  for (int row = 0; row < kGlyphRows; ++row) {
    const unsigned bits = (static_cast<unsigned>(reply[kPatternStart + 2 * row]) << 8) |
                          reply[kPatternStart + 2 * row + 1];
    for (int c = 0; c < 16; ++c) {
      columns[c] |= static_cast<ColumnWord>((bits >> (15 - c)) & 1) << row;
    }
  }
  if (low16(reverse) != 0) {
    for (ColumnWord& column : columns) {
      column ^= kGlyphBits;
    }
  }
}

}  // namespace yomitas::hardcopy
