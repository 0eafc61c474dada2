// The field editor's operations: uiField over a FieldSession, the integer entry uiFieldInt, and
// the format parser, number reader and number checker they use.
#include "ui/field_editor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "ui/field_session.h"
#include "ui/number_text.h"

namespace yomitas::ui {
namespace {

using console::KeyCode;
using console::MutableText;
using console::TextView;

constexpr int32_t kRefusedNumberBeepMs = 300;
constexpr int32_t kOutOfRangeBeepMs = 1000;
constexpr int32_t kColour = 7;
constexpr std::size_t kIntegerBufferBytes = 20;
constexpr std::size_t kReaderBufferBytes = 80;
constexpr std::size_t kReadBytes = 22;
// Both bounds are exact as doubles and the upper one is exclusive, so 2147483647.5 passes and
// still truncates to the largest 32-bit integer.
constexpr double kLowest32 = -2147483648.0;
constexpr double kBeyond32 = 2147483648.0;

constexpr std::size_t kNotFound = TextView::extent;  // npos of a dynamic span

// Searches from `from` up to but not including `to`, cut to the text's size, so the default `to`
// means the whole text and a start past the end finds nothing.
std::size_t find(TextView text, uint8_t byte, std::size_t from = 0, std::size_t to = kNotFound) {
  const std::size_t end = std::min(to, text.size());
  for (std::size_t i = from; i < end; ++i) {
    if (text[i] == byte) {
      return i;
    }
  }
  return kNotFound;
}

// The number written in format[from, to): at most its first 3 characters, blanks ignored; 0
// when nothing stands there or it is no number.
int32_t smallNumber(TextView format, std::size_t from, std::size_t to) {
  // Blanks count towards the three characters, so the result stays at 999 or below and cannot
  // overflow. A stray character discards the digits before it: "1X" gives 0, not 1.
  int32_t number = 0;
  const std::size_t end = std::min({to, from + 3, format.size()});
  for (std::size_t i = from; i < end; ++i) {
    const uint8_t c = format[i];
    if (c == ' ') {
      continue;
    }
    if (c < '0' || c > '9') {
      return 0;
    }
    number = number * 10 + (c - '0');
  }
  return number;
}

// The first of I, E, F, A that the format holds, and where.
struct FormatLetter {
  char letter = 0;
  std::size_t position = kNotFound;
};

FormatLetter formatLetter(TextView format) {
  for (const char letter : std::string_view("IEFA")) {
    const std::size_t at = find(format, static_cast<uint8_t>(letter));
    if (at != kNotFound) {
      return {letter, at};
    }
  }
  return {};
}

// Keeps the letter beside the parsed numbers because the parser's type 2 no longer tells E from F.
// Width or decimals that the format leaves out keep the descriptor's own defaults.
EditDescriptor descriptorOf(TextView format) {
  EditDescriptor descriptor;
  int32_t type = 0;
  FieldEditor::uiParseFormat(format, descriptor.width, descriptor.decimals, type);
  descriptor.letter = formatLetter(format).letter;
  return descriptor;
}

}  // namespace

FieldEditor::FieldEditor(console::Console& console, hardcopy::HardCopy& hard_copy)
    : console_(console), hard_copy_(hard_copy) {}

void FieldEditor::uiField(int32_t row, int32_t column, MutableText text, int32_t width,
                          int32_t type, KeyCode& key, int32_t& shift) {
  const FieldType field_type(type);
  // A field is never wider than its text, nor, for the types that take typed runs, than the
  // work area a run is restored from.
  std::size_t bytes =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), text.size());
  if (!field_type.takesSingleBytes()) {
    bytes = std::min(bytes, FieldSession::kRunWorkArea);
  }
  // The session edits the caller's bytes in place, so typed text stays there even when ESC leaves
  // the field.
  FieldSession session(console_, hard_copy_, row, column, text.first(bytes), field_type);
  session.edit(key, shift);
}

void FieldEditor::uiFieldInt(int32_t row, int32_t column, int32_t& value, TextView format,
                             KeyCode& key) {
  int32_t width = 0;
  int32_t decimals = 0;
  int32_t type = 0;
  uiParseFormat(format, width, decimals, type);
  EditDescriptor descriptor = descriptorOf(format);
  // The field is never wider than the buffer it edits.
  width = std::clamp(width, 0, static_cast<int32_t>(kIntegerBufferBytes));
  descriptor.width = width;
  console::FixedText<kIntegerBufferBytes> buffer;
  // Rebuilds the buffer from value, which throws away whatever was typed.
  const auto show = [&] {
    writeNumber(value, descriptor, buffer.bytes());
    console_.txtPrint(row, column, buffer.view().first(static_cast<std::size_t>(width)), kColour,
                      0);
  };
  writeNumber(value, descriptor, buffer.bytes());
  for (;;) {
    int32_t shift = 0;
    uiField(row, column, buffer.bytes(), width, type, key, shift);
    // RETURN on an unchanged field arrives negative and counts as RETURN here. An empty field
    // gives 0, so it takes the branch below: the old value comes back and editing starts again.
    key = std::abs(key);
    if (key != console::KEY_RETURN) {
      show();
      if (key == console::KEY_ESC || key == console::KEY_UP || key == console::KEY_DOWN) {
        return;
      }
      // The caller sees TAB as a move down. Keys not named here, such as HELP, redisplay the value
      // and stay in the loop.
      if (key == console::KEY_TAB) {
        key = console::KEY_DOWN;
        return;
      }
      continue;
    }
    double number = 0;
    int32_t status = 0;
    uiCheckNumber(buffer.bytes(), type, format, number, status);
    // After a refusal the buffer is not refilled from value, so the next pass edits what the check
    // left in it.
    if (status == 1) {
      console_.conBeep(kRefusedNumberBeepMs);
    } else if (number < kLowest32 || number >= kBeyond32) {
      console_.conBeep(kOutOfRangeBeepMs);
    } else {
      // The range test must come first, since converting a double outside 32 bits is undefined.
      // The fraction is dropped towards zero: -2.7 stores -2.
      value = static_cast<int32_t>(std::trunc(number));
      show();
      return;
    }
  }
}

void FieldEditor::uiCheckNumber(MutableText text, int32_t type, TextView format, double& number,
                                int32_t& status) {
  status = 0;
  const FieldType field_type(type);
  if (field_type.base == 5) {
    return;
  }
  number = uiReadNumber(text);
  // Exact comparison works because the reader returns this very constant on failure.
  if (number == kNotANumber) {
    status = 1;
    return;
  }
  const bool integer = field_type.base == 1;
  const double magnitude = std::fabs(number);
  // Zero is exempt from these limits. For integers they are wider than 32 bits: 5000000000 passes
  // here and leaves below with status 0, for the caller's range test to refuse.
  const double lowest = integer ? 9.99999999E-09 : 9.99999999E-99;
  const double beyond = integer ? 9.99999999E+09 : 9.99999999E+99;
  if (number != 0 && (magnitude < lowest || magnitude >= beyond)) {
    status = 1;
    return;
  }
  // Only the written copy is truncated: 12.7 through "(I4)" puts 12 in the text while number stays
  // 12.7.
  double written = number;
  if (integer) {
    written = std::trunc(number);
    // An integer beyond 32 bits is left as typed: written back it would wrap into another
    // number, which the next RETURN would take. The caller refuses it by its range.
    if (written < kLowest32 || written >= kBeyond32) {
      return;
    }
  }
  writeNumber(written, descriptorOf(format), text);
  // An asterisk in the result marks a number the format could not hold. The typed text has already
  // been overwritten by then.
  if (find(text, '*') != kNotFound) {
    status = 1;
  } else {
    console::txtFixNumber(text);
  }
}

// Without a point decimals keeps the caller's value, and without a point or a closing parenthesis
// so does width; callers must set both beforehand.
void FieldEditor::uiParseFormat(TextView format, int32_t& width, int32_t& decimals, int32_t& type) {
  const FormatLetter found = formatLetter(format);
  if (found.letter == 0) {
    width = 0;
    decimals = 0;
    type = 0;
    return;
  }
  type = found.letter == 'I' ? 1 : found.letter == 'A' ? 5 : 2;
  const std::size_t close = find(format, ')');
  const std::size_t point = find(format, '.');
  // "(F8.3)" gives width 8 and decimals 3. A missing parenthesis compares as the largest position,
  // so the decimals then run to the format's end.
  if (point != kNotFound) {
    decimals = point + 1 < close ? smallNumber(format, point + 1, close) : 0;
    width = found.position + 1 < point ? smallNumber(format, found.position + 1, point) : 0;
  } else if (close != kNotFound) {
    width = smallNumber(format, found.position + 1, close);
  }
}

// Makes sure the mantissa has a decimal point before the text is parsed: "125" becomes "125." and
// "12E3" becomes "12.E3". The work is done on a copy, so the caller's text stays as it was.
double FieldEditor::uiReadNumber(TextView text) {
  const auto length = static_cast<std::size_t>(console::txtLength(text));
  console::FixedText<kReaderBufferBytes> buffer =
      console::FixedText<kReaderBufferBytes>::copyOf(text.first(length));
  const TextView held = buffer.view().first(std::min(length, kReaderBufferBytes));
  std::size_t exponent = find(held, 'E');
  if (exponent == kNotFound) {
    exponent = find(held, 'e');
  }
  if (exponent != kNotFound) {
    if (find(held, '.', 0, exponent) == kNotFound) {
      // Inserting the point lengthens the text by one, and a text with no spare byte for it is
      // refused.
      if (length + 1 > text.size()) {
        return kNotANumber;
      }
      const MutableText bytes = buffer.bytes();
      // Copying from the back keeps the overlapping bytes intact; the buffer's last byte drops out
      // to make room at the exponent.
      std::copy_backward(bytes.begin() + static_cast<std::ptrdiff_t>(exponent), bytes.end() - 1,
                         bytes.end());
      bytes[exponent] = '.';
    }
  } else if (find(buffer.view(), '.') == kNotFound) {
    // The point goes right after the text, so a text that fills the buffer has no place for it.
    if (length >= kReaderBufferBytes) {
      return kNotANumber;
    }
    buffer[length] = '.';
  }
  // Bytes past the first 22 do not reach the parser, and a failed parse becomes the constant that
  // uiCheckNumber tests for.
  return readDecimal(buffer.view().first(kReadBytes)).value_or(kNotANumber);
}

}  // namespace yomitas::ui
