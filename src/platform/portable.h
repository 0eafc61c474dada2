// What one C++ library has and another lacks, in one place: the floating-point to_chars and
// from_chars and std::bit_cast. libstdc++ has all three; the libc++ that the web page's compiler
// brings has none, so there they are made of snprintf, strtod and the compilers' own builtin. Its C
// library (musl) formats and reads numbers with a point whatever the locale, as to_chars and
// from_chars do, and both libraries round correctly, so the two ways give the same characters.
#pragma once

#include <version>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace yomitas::platform::portable {

#if defined(__cpp_lib_bit_cast)
using std::bit_cast;
#else
template <typename To, typename From>
requires(sizeof(To) == sizeof(From) && std::is_trivially_copyable_v<To> &&
         std::is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) {
  return __builtin_bit_cast(To, from);  // what std::bit_cast is made of in both libraries
}
#endif

// The C library's way, compiled everywhere so that the tests can hold it to the standard one.
namespace by_c_library {

inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
  const char* spelling = format == std::chars_format::scientific ? "%.*e" : "%.*f";
  const int length = std::snprintf(nullptr, 0, spelling, precision, value);
  if (length < 0 || length > last - first) {
    return {last, std::errc::value_too_large};
  }
  // snprintf ends with a NUL that to_chars does not write: format into a string first.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), spelling, precision, value);
  std::memcpy(first, text.data(), static_cast<std::size_t>(length));
  return {first + length, std::errc{}};
}

// strtod also takes what from_chars refuses (leading blanks, a plus sign, hex, inf), so callers
// pass it only the decimal notation both read alike.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
  const std::string text(first, last);  // strtod needs the NUL that ends it
  char* end = nullptr;
  errno = 0;
  const double read = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) {
    return {first, std::errc::invalid_argument};
  }
  const char* stop = first + (end - text.c_str());
  // Beyond the largest double or below the smallest: from_chars leaves the value as it was.
  if (errno == ERANGE && (std::isinf(read) || read == 0)) {
    return {stop, std::errc::result_out_of_range};
  }
  value = read;
  return {stop, std::errc{}};
}

}  // namespace by_c_library

// value in [first, last) with the given number of digits after the point, as std::to_chars with
// chars_format::fixed (or scientific) writes it; ec is value_too_large when it does not fit.
inline std::to_chars_result toChars(char* first, char* last, double value, std::chars_format format,
                                    int precision) {
#if defined(__cpp_lib_to_chars)
  return std::to_chars(first, last, value, format, precision);
#else
  return by_c_library::toChars(first, last, value, format, precision);
#endif
}

// A double read from [first, last) as std::from_chars with chars_format::general reads it.
inline std::from_chars_result fromChars(const char* first, const char* last, double& value) {
#if defined(__cpp_lib_to_chars)
  return std::from_chars(first, last, value);
#else
  return by_c_library::fromChars(first, last, value);
#endif
}

}  // namespace yomitas::platform::portable
