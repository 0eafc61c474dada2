#include "platform/text_vram.h"

#include <cassert>

namespace yomitas::platform {

TextVram::TextVram() {
  for (int cell = 0; cell < kCells; ++cell) {
    setWord(chars_, cell, 0x0020);
    setWord(attrs_, cell, 0x00E1);
  }
  generation_ = 0;
}

uint16_t TextVram::word(const std::array<uint8_t, kPlaneBytes>& plane, int cell) {
  assert(cell >= 0 && cell < kCells);
  const auto at = static_cast<std::size_t>(cell) * 2;
  return static_cast<uint16_t>(plane[at] | (plane[at + 1] << 8));
}

void TextVram::setWord(std::array<uint8_t, kPlaneBytes>& plane, int cell, uint16_t value) {
  assert(cell >= 0 && cell < kCells);
  const auto at = static_cast<std::size_t>(cell) * 2;
  plane[at] = static_cast<uint8_t>(value & 0xFF);
  plane[at + 1] = static_cast<uint8_t>(value >> 8);
  ++generation_;
}

}  // namespace yomitas::platform
