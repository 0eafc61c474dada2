// Integers written as the program's fixed-width fields: right-justified decimal with leading
// blanks, and a field of asterisks for a number too wide for it; the I edit descriptor of the
// field editor's numbers, so that the two can never disagree.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/text.h"
#include "ui/number_text.h"

namespace yomitas::viewer {

template <std::size_t N>
console::FixedText<N> rightJustified(int32_t value) {
  console::FixedText<N> text;
  ui::writeNumber(static_cast<double>(value), ui::EditDescriptor{'I', static_cast<int32_t>(N), 0},
                  text.bytes());
  return text;
}

}  // namespace yomitas::viewer
