#include "platform/text_vram.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace yomitas::platform {

namespace {

// A plane with the word in every cell, low byte first. The power-on planes are made once, when
// the program is built, and copied whole, since the fuzz harnesses reset a machine for every
// input.
constexpr std::array<uint8_t, TextVram::kPlaneBytes> planeOf(uint16_t word) {
  std::array<uint8_t, TextVram::kPlaneBytes> plane{};
  for (std::size_t at = 0; at < plane.size(); at += 2) {
    plane[at] = static_cast<uint8_t>(word & 0xFF);
    plane[at + 1] = static_cast<uint8_t>(word >> 8);
  }
  return plane;
}

constexpr auto kBlankCharacters = planeOf(0x0020);
constexpr auto kWhiteAttributes = planeOf(0x00E1);

}  // namespace

TextVram::TextVram() : chars_(kBlankCharacters), attrs_(kWhiteAttributes) {}

uint16_t TextVram::word(const std::array<uint8_t, kPlaneBytes>& plane, int cell) {
  assert(cell >= 0 && cell < kCells);
  const auto at = static_cast<std::size_t>(cell) * 2;
  return static_cast<uint16_t>(plane[at] | (plane[at + 1] << 8));
}

namespace {

// The word in the first cell, then the filled part copied over the rest, doubling each time.
void fillWords(std::array<uint8_t, TextVram::kPlaneBytes>& plane, uint16_t word) {
  uint8_t* const bytes = plane.data();
  bytes[0] = static_cast<uint8_t>(word & 0xFF);
  bytes[1] = static_cast<uint8_t>(word >> 8);
  for (std::size_t done = 2; done < plane.size(); done *= 2) {
    std::memcpy(bytes + done, bytes, std::min(done, plane.size() - done));
  }
}

}  // namespace

void TextVram::fill(uint16_t char_word, uint16_t attr_word) {
  fillWords(chars_, char_word);
  fillWords(attrs_, attr_word);
  touch();
}

void TextVram::setWord(std::array<uint8_t, kPlaneBytes>& plane, int cell, uint16_t value) {
  assert(cell >= 0 && cell < kCells);
  const auto at = static_cast<std::size_t>(cell) * 2;
  plane[at] = static_cast<uint8_t>(value & 0xFF);
  plane[at + 1] = static_cast<uint8_t>(value >> 8);
  ++generation_;
}

}  // namespace yomitas::platform
