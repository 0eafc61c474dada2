// The character keys of the PC-98's JIS keyboard: which key (scan code) types each ASCII
// character, unshifted or with SHIFT. The window and the key script use it to give typed text
// the scan code a real keyboard would have sent with it. 5Ch is the yen key.
#pragma once

#include <cstdint>
#include <optional>

namespace yomitas::host {

struct JisKey {
  char plain = 0;
  char shifted = 0;  // 0: nothing with SHIFT
  uint8_t scan = 0;
};

inline constexpr JisKey kJisKeys[] = {
    {'1', '!', 0x01}, {'2', '"', 0x02},  {'3', '#', 0x03},  {'4', '$', 0x04}, {'5', '%', 0x05},
    {'6', '&', 0x06}, {'7', '\'', 0x07}, {'8', '(', 0x08},  {'9', ')', 0x09}, {'0', 0, 0x0A},
    {'-', '=', 0x0B}, {'^', '~', 0x0C},  {'\\', '|', 0x0D}, {'q', 'Q', 0x10}, {'w', 'W', 0x11},
    {'e', 'E', 0x12}, {'r', 'R', 0x13},  {'t', 'T', 0x14},  {'y', 'Y', 0x15}, {'u', 'U', 0x16},
    {'i', 'I', 0x17}, {'o', 'O', 0x18},  {'p', 'P', 0x19},  {'@', '`', 0x1A}, {'[', '{', 0x1B},
    {'a', 'A', 0x1D}, {'s', 'S', 0x1E},  {'d', 'D', 0x1F},  {'f', 'F', 0x20}, {'g', 'G', 0x21},
    {'h', 'H', 0x22}, {'j', 'J', 0x23},  {'k', 'K', 0x24},  {'l', 'L', 0x25}, {';', '+', 0x26},
    {':', '*', 0x27}, {']', '}', 0x28},  {'z', 'Z', 0x29},  {'x', 'X', 0x2A}, {'c', 'C', 0x2B},
    {'v', 'V', 0x2C}, {'b', 'B', 0x2D},  {'n', 'N', 0x2E},  {'m', 'M', 0x2F}, {',', '<', 0x30},
    {'.', '>', 0x31}, {'/', '?', 0x32},  {'_', 0, 0x33},    {' ', 0, 0x34},
};

// The key that types an ASCII character, unshifted or with SHIFT, or nothing.
constexpr std::optional<JisKey> findJisKey(uint8_t character) {
  if (character == 0) {
    return std::nullopt;
  }
  for (const JisKey& key : kJisKeys) {
    if (static_cast<uint8_t>(key.plain) == character ||
        static_cast<uint8_t>(key.shifted) == character) {
      return key;
    }
  }
  return std::nullopt;
}

// The scan code of the key that types an ASCII character, or nothing.
constexpr std::optional<uint8_t> jisScanFor(uint8_t character) {
  if (const auto key = findJisKey(character)) {
    return key->scan;
  }
  return std::nullopt;
}

// The character a key gives with SHIFT held; a key with nothing shifted gives its own.
constexpr uint8_t shiftedCharacter(const JisKey& key) {
  return static_cast<uint8_t>(key.shifted != 0 ? key.shifted : key.plain);
}

// The character a key gives with CTRL held: the letters and @ [ yen ] ^ _ give their control
// codes 00h-1Fh (CTRL+A is 01h, CTRL+[ is ESC); digits, punctuation and SPACE give their own.
constexpr uint8_t controlCharacter(const JisKey& key) {
  const auto plain = static_cast<uint8_t>(key.plain);
  return plain >= 0x40 ? static_cast<uint8_t>(plain & 0x1F) : plain;
}

}  // namespace yomitas::host
