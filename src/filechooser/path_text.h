// Reading DOS path texts the way MS-DOS does on a Japanese machine: a Shift-JIS pair is one
// character, so its trail byte is never taken for the "\" or "." it may look like (5Ch trails
// are common: 表, ソ, 能).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/sjis.h"

namespace yomitas::filechooser {

// Index of the last byte equal to `wanted` among the first n bytes that starts a character (not
// a trail byte), from index `from` on; nothing when there is none.
inline std::optional<std::size_t> lastCharacter(std::span<const uint8_t> text, std::size_t n,
                                                uint8_t wanted, std::size_t from = 0) {
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < n && i < text.size();) {
    if (i >= from && text[i] == wanted) {
      found = i;
    }
    i += platform::isSjisLead(text[i]) ? 2 : 1;
  }
  return found;
}

// Index of the first byte equal to `wanted` that starts a character; nothing when there is none.
inline std::optional<std::size_t> firstCharacter(std::span<const uint8_t> text, uint8_t wanted) {
  for (std::size_t i = 0; i < text.size(); i += platform::isSjisLead(text[i]) ? 2 : 1) {
    if (text[i] == wanted) {
      return i;
    }
  }
  return std::nullopt;
}

// Whether the first `limit` bytes end with a lone lead byte: a character they cut in half.
inline bool cutsAPair(std::span<const uint8_t> text, std::size_t limit) {
  std::size_t i = 0;
  while (i < limit && i < text.size()) {
    const bool lead = platform::isSjisLead(text[i]);
    if (lead && i + 1 >= limit) {
      return true;
    }
    i += lead ? 2 : 1;
  }
  return false;
}

}  // namespace yomitas::filechooser
