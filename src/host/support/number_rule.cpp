#include "host/support/number_rule.h"

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

#include "host/support/command_line_parse.h"
#include "platform/portable.h"

namespace yomitas::host {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The length of the unsigned integer at the start of text, no leading zero: "0" or [1-9][0-9]*;
// 0 when there is none.
std::size_t integerLength(std::string_view text) {
  if (text.empty() || !isDigit(text.front())) {
    return 0;
  }
  if (text.front() == '0') {
    return 1;
  }
  std::size_t length = 1;
  while (length < text.size() && isDigit(text[length])) {
    ++length;
  }
  return length;
}

// The text is the rule's real: an integer, then optionally a point and at least one digit.
bool spellsReal(std::string_view text) {
  const std::size_t whole = integerLength(text);
  if (whole == 0 || whole == text.size()) {
    return whole != 0;
  }
  if (text[whole] != '.' || whole + 1 == text.size()) {
    return false;
  }
  for (std::size_t k = whole + 1; k < text.size(); ++k) {
    if (!isDigit(text[k])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::string IntegerRange::text() const {
  return std::to_string(lowest) + " to " + std::to_string(highest);
}

std::string RealRange::text() const {
  // The shortest spelling that reads back as the same double, as the number rule writes it.
  // Fewest digits after the point first, as the shortest spelling has them.
  const auto spelt = [](double value) {
    std::array<char, 48> digits{};
    for (int precision = 0; precision <= 17; ++precision) {
      const auto [end, error] = platform::portable::toChars(
          digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed, precision);
      double back = 0;
      if (error == std::errc() &&
          platform::portable::fromChars(digits.data(), end, back).ec == std::errc() &&
          back == value) {
        return std::string(digits.data(), end);
      }
    }
    return std::string("?");
  };
  return spelt(lowest) + " to " + spelt(highest);
}

std::optional<int> integerIn(std::string_view text, IntegerRange range) {
  const bool minus = text.starts_with('-');
  const std::string_view digits = minus ? text.substr(1) : text;
  if ((minus && range.lowest >= 0) || digits.empty() || integerLength(digits) != digits.size()) {
    return std::nullopt;
  }
  // from_chars takes the same spelling once it is known to be ours; a value beyond int is out
  // of every range.
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < range.lowest ||
      value > range.highest) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> realOf(std::string_view text) {
  if (!spellsReal(text)) {
    return std::nullopt;
  }
  double value = 0;
  const auto [end, error] =
      platform::portable::fromChars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> realIn(std::string_view text, RealRange range) {
  const auto value = realOf(text);
  if (!value || *value < range.lowest || *value > range.highest) {
    return std::nullopt;
  }
  return value;
}

std::string realExpected(RealRange range, std::string_view unit) {
  return "a number of " + std::string(unit) + " from " + range.text() +
         " (decimal digits, a point and more digits if any: 2, 0.35)";
}

std::string integerExpected(IntegerRange range) {
  return "an integer from " + range.text() +
         (range.lowest < 0 ? " (decimal digits after an optional minus, no leading zeros)"
                           : " (decimal digits, no sign or leading zeros)");
}

int integerOption(std::string_view option, std::string_view text, IntegerRange range) {
  if (const auto value = integerIn(text, range)) {
    return *value;
  }
  throw UsageError{std::string(option) + " " + std::string(text) + ": expected " +
                   integerExpected(range)};
}

}  // namespace yomitas::host
