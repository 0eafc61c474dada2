// Numbers as the field editor shows and reads them: a value written into a text through one
// edit descriptor of a format (Iw, Fw.d, Ew.d), and the decimal notation read from the bytes
// of a text. Both work only inside the texts they are given and keep no state.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text.h"

namespace yomitas::ui {

// The edit descriptor of a format: its letter ('I', 'E', 'F' or 'A'; 0 for none), the width
// and the number of decimals.
struct EditDescriptor {
  char letter = 0;
  int32_t width = 0;
  int32_t decimals = 0;
};

// The whole text becomes blanks, then the value stands right-aligned in its first width bytes
// (never more than the text holds): I truncated toward zero, F with the decimals and no zero
// before the point, E as .ddddE+ee. A value that does not fit shows as width asterisks; an A or
// missing descriptor writes no number.
void writeNumber(double value, const EditDescriptor& descriptor, console::MutableText text);

// One decimal number: optional sign, digits, optional point and digits, optional exponent letter
// (E or e) with optional sign and at least one digit; blanks are ignored. Without a point the last
// 15 digits are decimals. Nothing, when the bytes are no such number, hold no digit before the
// exponent, or give a value a 64-bit real cannot hold.
std::optional<double> readDecimal(console::TextView bytes);

}  // namespace yomitas::ui
