/*
 * Chooses a glyph from the compiled font tables by the form of the code and copies it out, bare or
 * behind a size header. The header path tries the one-byte forms first and leaves the rest to the
 * full-width lookup. Installing the ROM table copies some of the same glyphs into machine memory.
 */
#include "platform/character_generator.h"

#include <algorithm>

#include "platform/font_table.h"
#include "platform/memory.h"

namespace yomitas::platform {
namespace {

bool validJis(uint16_t jis) {
  const int j1 = jis >> 8;
  const int j2 = jis & 0xFF;
  return j1 >= 0x21 && j1 <= 0x7E && j2 >= 0x21 && j2 <= 0x7E;
}

// JIS rows 09h-0Bh stand for the one-byte characters in the PC-98's character generator.
int oneByteForJis(uint16_t jis) {
  if (jis >= 0x2920 && jis <= 0x297F)
    return jis & 0xFF;
  // The low byte moves up by 80h: 2A21h becomes A1h and 2A5Fh becomes DFh.
  if (jis >= 0x2A20 && jis <= 0x2A5F)
    return (jis & 0xFF) + 0x80;
  if (jis == 0x2B21)
    return 0x20;
  return -1;
}

// The one-byte codes whose 8 x 16 glyphs the system ROM keeps, in ROM order.
constexpr int kRomCodeCount = 66;
// Indices 2 to 33 give 80h-9Fh and 34 to 65 give E0h-FFh; this order fixes where each glyph lies
// in the table.
constexpr int romCode(int i) {
  if (i == 0)
    return 0x7C;
  if (i == 1)
    return 0x7E;
  if (i < 34)
    return 0x80 + (i - 2);
  return 0xE0 + (i - 34);
}

}  // namespace

void CharacterGenerator::readPattern(uint16_t code, std::span<uint8_t, kReplyBytes> reply) const {
  const int high = code >> 8;
  if (high == 0x00) {
    reply[0] = 1;
    reply[1] = 1;
    std::copy_n(font::kHalfWidth8x8[code & 0xFF], 8, reply.begin() + 2);
    return;
  }
  // Must come before the full-width lookup: 2921h also passes validJis and would be answered as 16
  // x 16.
  const int one_byte = high == 0x80 ? (code & 0xFF) : oneByteForJis(code);
  if (one_byte >= 0) {
    reply[0] = 2;
    reply[1] = 1;
    std::copy_n(font::kHalfWidth8x16[one_byte], 16, reply.begin() + 2);
    return;
  }
  reply[0] = 2;
  reply[1] = 2;
  const auto glyph = fullWidth(code);
  std::copy(glyph.begin(), glyph.end(), reply.begin() + 2);
}

std::array<uint8_t, 16> CharacterGenerator::halfWidth(uint8_t code) const {
  std::array<uint8_t, 16> rows{};
  std::copy_n(font::kHalfWidth8x16[code], 16, rows.begin());
  return rows;
}

std::array<uint8_t, 32> CharacterGenerator::fullWidth(uint16_t jis) const {
  std::array<uint8_t, 32> rows{};
  // A code out of range is never turned into an index; its glyph stays all zero.
  if (validJis(jis)) {
    std::copy_n(font::kFullWidth16x16[font::jisIndex(jis >> 8, jis & 0xFF)], 32, rows.begin());
  }
  return rows;
}

bool CharacterGenerator::hasHalfWidth(uint8_t code) const {
  return font::kHalfWidthPresent[code] != 0;
}

bool CharacterGenerator::hasFullWidth(uint16_t jis) const {
  return validJis(jis) && font::kFullWidthPresent[font::jisIndex(jis >> 8, jis & 0xFF)] != 0;
}

void CharacterGenerator::installRomTable(Memory& memory) const {
  const FarPointer table{kRomFontPointer.segment, kRomFontTableOffset};
  for (int i = 0; i < kRomCodeCount; ++i) {
    for (int row = 0; row < 16; ++row) {
      memory.write8(table.linear() + static_cast<uint32_t>(i * 16 + row),
                    font::kHalfWidth8x16[romCode(i)][row]);
    }
  }
  // The word holds the table's offset plus its byte count, not its start.
  memory.write16(kRomFontPointer.linear(),
                 static_cast<uint16_t>(kRomFontTableOffset + kRomFontTableBytes));
}

}  // namespace yomitas::platform
