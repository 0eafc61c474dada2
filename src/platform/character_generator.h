// The character generator: INT 18h function 14h, which answers the glyph of a code as a two-byte
// size header (height, width in units of 8 pixels) and the pattern rows, leftmost pixel in bit 7,
// and the system ROM's table of 8 x 16 glyphs for the one-byte codes 7Ch, 7Eh, 80h-9Fh, E0h-FFh.
// The glyphs come from a table generated at build time and compiled into the program.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace yomitas::platform {

class Memory;

class CharacterGenerator {
 public:
  static constexpr std::size_t kReplyBytes = 34;

  // Function 14h with DX = code: 00xxh the 8 x 8 glyph of one-byte code xx (header 1, 1);
  // 80xxh its 8 x 16 glyph (2, 1); a JIS code of rows 09h-0Bh the 8 x 16 glyph of the one-byte
  // character it stands for (2, 1); any other JIS code its 16 x 16 glyph (2, 2). Bytes of the
  // reply past the pattern are left as they were.
  void readPattern(uint16_t code, std::span<uint8_t, kReplyBytes> reply) const;

  // Side-effect-free glyph access for the window, dumps and the hard copy.
  std::array<uint8_t, 16> halfWidth(uint8_t code) const;  // 8 x 16, one byte per row
  std::array<uint8_t, 32> fullWidth(uint16_t jis) const;  // 16 x 16, two bytes per row
  bool hasHalfWidth(uint8_t code) const;
  bool hasFullWidth(uint16_t jis) const;

  // Writes the ROM font table and its pointer word into the system ROM area.
  void installRomTable(Memory& memory) const;
};

}  // namespace yomitas::platform
