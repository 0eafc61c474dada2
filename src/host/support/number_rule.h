// The one way every numeric option of the command lines is spelt: an integer is decimal digits
// with no leading zero, after a minus sign only where the option takes negative values; a real
// is such an integer, optionally followed by a point and more digits. No '+', no hexadecimal or
// exponent, no blanks, no inf or nan, so that a value reads the same to a person and to every
// command. Key scripts have their own rule and do not come here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yomitas::host {

// The values an integer option takes, both ends included.
struct IntegerRange {
  int lowest = 0;
  int highest = 0;

  // "-999 to 9999", as help and messages give the range.
  std::string text() const;
};

// The values a real option takes, both ends included.
struct RealRange {
  double lowest = 0;
  double highest = 0;

  // "0.001 to 1000", as help and messages give the range.
  std::string text() const;
};

// The whole text as an integer of the rule within range; nothing when it breaks the rule, or lies
// outside (a minus sign is taken only when range.lowest is negative).
std::optional<int> integerIn(std::string_view text, IntegerRange range);

// The whole text as a real of the rule; nothing when it breaks the rule or its value cannot be
// held as a double.
std::optional<double> realOf(std::string_view text);

// The whole text as a real of the rule within range; nothing when it breaks the rule or lies
// outside (so never an infinity, nor a value too small for a double to tell from 0).
std::optional<double> realIn(std::string_view text, RealRange range);

// What a message says a real option expects: "a number of UNIT from 0.001 to 1000 (...)".
std::string realExpected(RealRange range, std::string_view unit);

// What a message says an integer option expects: "an integer from 1 to 8 (...)".
std::string integerExpected(IntegerRange range);

// --OPTION TEXT as an integer within range; throws UsageError "OPTION TEXT: expected ..." else.
int integerOption(std::string_view option, std::string_view text, IntegerRange range);

}  // namespace yomitas::host
