// The toolkit's one-line text entry: uiField edits a fixed-width field of a caller's text until a
// key leaves it; uiFieldInt shows, edits, reads and stores a 32-bit integer through a format such
// as "(I4)"; the format parser and the number reader and checker they use. The field state lives
// for one call of uiField only.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/key_codes.h"
#include "console/text.h"
#include "hardcopy/hard_copy.h"

namespace yomitas::ui {

// What the number reader gives for a text that is not a number.
inline constexpr double kNotANumber = 9.99999999E+99;

class FieldEditor {
 public:
  FieldEditor(console::Console& console, hardcopy::HardCopy& hard_copy);

  // Edits the first width bytes of text at (row, column). key: the exit key, RETURN encoded as
  // KEY_RETURN (changed), -KEY_RETURN (unchanged) or 0 (empty); shift: that key's shift state.
  void uiField(int32_t row, int32_t column, console::MutableText text, int32_t width, int32_t type,
               console::KeyCode& key, int32_t& shift);
  // value is replaced only when the user confirms a valid number with RETURN.
  void uiFieldInt(int32_t row, int32_t column, int32_t& value, console::TextView format,
                  console::KeyCode& key);
  // status 0: the text holds a number of the format's kind, written back through the format;
  // 1: refused.
  void uiCheckNumber(console::MutableText text, int32_t type, console::TextView format,
                     double& number, int32_t& status);

  // type: 1 for I, 2 for E or F, 5 for A, 0 when the format has none of them.
  static void uiParseFormat(console::TextView format, int32_t& width, int32_t& decimals,
                            int32_t& type);
  // kNotANumber when the text is not one decimal number.
  static double uiReadNumber(console::TextView text);

 private:
  console::Console& console_;
  hardcopy::HardCopy& hard_copy_;
};

}  // namespace yomitas::ui
