// Shift-JIS byte pairs and JIS X 0208 codes as the PC-98 uses them: the lead-byte test and the
// standard conversion that the text screen, the printer and the graphics characters share.
#pragma once

#include <cstdint>

namespace yomitas::platform {

constexpr bool isSjisLead(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// JIS code (first byte high) of the Shift-JIS pair. A lead of F0h or more is passed on
// unconverted, as lead * 256 + trail.
constexpr uint16_t sjisToJis(uint8_t lead, uint8_t trail) {
  if (lead >= 0xF0) {
    return static_cast<uint16_t>(lead << 8 | trail);
  }
  int s1 = lead < 0xA0 ? lead - 0x70 : lead - 0xB0;
  int s2 = trail;
  if (s2 >= 0x80) {
    s2 -= 1;
  }
  s1 = (s1 * 2) & 0xFF;
  if (s2 >= 0x9E) {
    s2 -= 0x5E;
  } else {
    s1 -= 1;
  }
  s2 -= 0x1F;
  return static_cast<uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

// The inverse, for the host edge and tests: JIS (j1, j2) of rows 21h..7Eh back to Shift-JIS.
constexpr uint16_t jisToSjis(uint16_t jis) {
  int j1 = jis >> 8;
  int j2 = jis & 0xFF;
  int s1 = ((j1 + 1) >> 1) + (j1 <= 0x5E ? 0x70 : 0xB0);
  int s2 = (j1 & 1) ? j2 + 0x1F + (j2 >= 0x60 ? 1 : 0) : j2 + 0x7E;
  return static_cast<uint16_t>((s1 & 0xFF) << 8 | (s2 & 0xFF));
}

// The two text-VRAM words of a double-width character: the left cell holds
// j2 * 256 + (j1 - 20h), the right cell the same with bit 15 set.
constexpr uint16_t jisToTextWord(uint16_t jis) {
  const int j1 = jis >> 8;
  const int j2 = jis & 0xFF;
  return static_cast<uint16_t>(((j2 << 8) | ((j1 - 0x20) & 0xFF)) & 0x7FFF);
}

constexpr uint16_t kRightHalfBit = 0x8000;

}  // namespace yomitas::platform
