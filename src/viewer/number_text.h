// Integers written as the program's fixed-width fields: right-justified decimal with leading
// blanks, and a field of asterisks for a number too wide for it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/text.h"

namespace yomitas::viewer {

template <std::size_t N>
console::FixedText<N> rightJustified(int32_t value) {
  console::FixedText<N> text;
  const bool negative = value < 0;
  // The magnitude in 64 bits, so that the most negative value has one.
  uint64_t rest =
      negative ? uint64_t{0} - static_cast<uint64_t>(int64_t{value}) : static_cast<uint64_t>(value);
  std::size_t at = N;
  do {
    if (at == 0) {
      break;
    }
    text[--at] = static_cast<uint8_t>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  const bool fits = rest == 0 && (!negative || at > 0);
  if (!fits) {
    for (std::size_t k = 0; k < N; ++k) {
      text[k] = '*';
    }
    return text;
  }
  if (negative) {
    text[--at] = '-';
  }
  return text;
}

}  // namespace yomitas::viewer
