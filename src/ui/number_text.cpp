// Writing a value through an edit descriptor and reading the decimal notation. Digits come from
// to_chars and from_chars (platform/portable.h), which know no locale, so a point is always a
// point.
#include "ui/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/portable.h"

namespace yomitas::ui {
namespace {

// A number without a point is read with this many decimals.
constexpr int kImpliedDecimals = 15;
// Far beyond any exponent a 64-bit real can reach, small enough to add to without overflow.
constexpr long kExponentCap = 100000;

using Digits = std::array<char, 512>;

std::string_view charsOf(const Digits& buffer, const char* end) {
  return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// The integer of an I descriptor, or false when the value has none.
bool integerText(double value, Digits& buffer, std::string_view& out) {
  const double whole = std::trunc(value);
  if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18) {
    return false;
  }
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), static_cast<int64_t>(whole));
  out = charsOf(buffer, result.ptr);
  return true;
}

// Fixed notation with the decimals; "0." before the decimals is left out, as a formatted write
// leaves it out (txtFixNumber puts it back where the field has room).
bool fixedText(double value, int32_t decimals, Digits& buffer, std::string_view& out) {
  if (!std::isfinite(value)) {
    return false;
  }
  char* start = buffer.data() + 1;  // room for the sign
  const auto result =
      platform::portable::toChars(start, buffer.data() + buffer.size() - 1, std::fabs(value),
                                  std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) {
    return false;
  }
  char* end = result.ptr;
  if (decimals == 0) {
    *end++ = '.';
  } else if (start[0] == '0') {
    ++start;
  }
  const bool all_zero = std::all_of(start, end, [](char c) { return c == '0' || c == '.'; });
  if (value < 0 && !all_zero) {
    *--start = '-';
  }
  out = std::string_view(start, static_cast<std::size_t>(end - start));
  return true;
}

// .ddddE+ee: the decimals as the mantissa's digits, the exponent of ten after them.
bool exponentText(double value, int32_t decimals, Digits& buffer, std::string_view& out) {
  const int32_t digits = std::max(decimals, 1);
  if (!std::isfinite(value) || digits > 400) {
    return false;
  }
  std::array<char, 512> scientific{};
  int exponent = 0;
  std::string mantissa;
  if (value == 0) {
    mantissa.assign(static_cast<std::size_t>(digits), '0');
  } else {
    const auto result =
        platform::portable::toChars(scientific.data(), scientific.data() + scientific.size(),
                                    std::fabs(value), std::chars_format::scientific, digits - 1);
    const std::string_view text(scientific.data(),
                                static_cast<std::size_t>(result.ptr - scientific.data()));
    const std::size_t e = text.find('e');
    for (const char c : text.substr(0, e)) {
      if (c != '.') {
        mantissa.push_back(c);
      }
    }
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(),
                    exponent);
    exponent += 1;
  }
  std::string written = value < 0 ? "-." : ".";
  written += mantissa;
  const int magnitude = std::abs(exponent);
  // A three-digit exponent takes the place of the letter.
  written += magnitude > 99 ? "" : "E";
  written += exponent < 0 ? '-' : '+';
  const std::string exponent_digits = std::to_string(magnitude);
  if (magnitude < 10) {
    written += '0';
  }
  written += exponent_digits;
  if (written.size() > buffer.size()) {
    return false;
  }
  std::copy(written.begin(), written.end(), buffer.begin());
  out = std::string_view(buffer.data(), written.size());
  return true;
}

}  // namespace

void writeNumber(double value, const EditDescriptor& descriptor, console::MutableText text) {
  std::fill(text.begin(), text.end(), console::kBlank);
  const auto width = static_cast<std::size_t>(
      std::clamp<int64_t>(descriptor.width, 0, static_cast<int64_t>(text.size())));
  Digits buffer{};
  std::string_view number;
  bool fits = false;
  switch (descriptor.letter) {
    case 'I':
      fits = integerText(value, buffer, number);
      break;
    case 'F':
      fits = fixedText(value, descriptor.decimals, buffer, number);
      break;
    case 'E':
      fits = exponentText(value, descriptor.decimals, buffer, number);
      break;
    default:
      return;
  }
  const auto field = text.first(width);
  if (!fits || number.size() > width) {
    std::fill(field.begin(), field.end(), uint8_t{'*'});
    return;
  }
  std::copy(number.begin(), number.end(), field.end() - static_cast<std::ptrdiff_t>(number.size()));
}

std::optional<double> readDecimal(console::TextView bytes) {
  std::string sign;
  std::string whole;
  std::string fraction;
  std::string exponent;
  bool point = false;
  bool has_exponent = false;
  bool exponent_sign = false;
  for (const uint8_t byte : bytes) {
    const char c = static_cast<char>(byte);
    if (byte == console::kBlank) {
      continue;
    }
    const bool digit = c >= '0' && c <= '9';
    if (has_exponent) {
      if (digit) {
        exponent.push_back(c);
      } else if ((c == '+' || c == '-') && !exponent_sign && exponent.empty()) {
        exponent_sign = true;
        exponent.push_back(c);
      } else {
        return std::nullopt;
      }
    } else if (digit) {
      (point ? fraction : whole).push_back(c);
    } else if ((c == '+' || c == '-') && sign.empty() && whole.empty() && !point) {
      sign.push_back(c);
    } else if (c == '.' && !point) {
      point = true;
    } else if (c == 'E' || c == 'e') {
      has_exponent = true;
    } else {
      return std::nullopt;
    }
  }
  const std::size_t exponent_digits = exponent.size() - (exponent_sign ? 1 : 0);
  if (whole.empty() && fraction.empty()) {
    return std::nullopt;
  }
  if (has_exponent && exponent_digits == 0) {
    return std::nullopt;
  }
  long power = 0;
  for (const char c : exponent) {
    if (c >= '0' && c <= '9') {
      power = std::min(power * 10 + (c - '0'), kExponentCap);
    }
  }
  if (exponent_sign && exponent[0] == '-') {
    power = -power;
  }
  if (!point) {
    power -= kImpliedDecimals;
  }
  // from_chars takes no plus sign and wants a digit on each side of the point.
  const std::string notation = (sign == "-" ? sign : "") + (whole.empty() ? "0" : whole) + "." +
                               (fraction.empty() ? "0" : fraction) + "e" + std::to_string(power);
  double value = 0;
  const auto result =
      platform::portable::fromChars(notation.data(), notation.data() + notation.size(), value);
  if (result.ec != std::errc{} || result.ptr != notation.data() + notation.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace yomitas::ui
