// The C library's to_chars and from_chars, which the web page uses, against the standard ones
// that the native build uses: the same characters for every value and precision the edit
// descriptors reach, and the same value and length read back.
#include "platform/portable.h"

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace yomitas::platform::portable {
namespace {

// Exact ties show the rounding: at precision 0, 0.5 gives 0 and 2.5 gives 2, since halves go to
// the even digit. 9.999999 carries into a new digit at precision 5, as 10.00000. The smallest
// subnormal and the largest finite double bound the range.
constexpr std::array kValues = {0.0,
                                0.5,
                                1.0,
                                2.5,
                                0.125,
                                1.0 / 3.0,
                                123.456,
                                1e-7,
                                9.999999,
                                99.995,
                                1e22,
                                5e-324,
                                1.7976931348623157e308,
                                -0.0001,
                                12345.6789};

// After an error the buffer's contents are unspecified, so every failure becomes one fixed text
// and two failures compare equal.
std::string written(std::to_chars_result result, char* start) {
  return result.ec == std::errc{} ? std::string(start, result.ptr) : "too large";
}

TEST(PortableTest, CLibraryWritesAsToChars) {
  for (const double value : kValues) {
    for (const auto format : {std::chars_format::fixed, std::chars_format::scientific}) {
      for (const int precision : {0, 1, 2, 5, 15, 17, 30}) {
        // 400 holds the longest text, the largest double in fixed form at precision 30: 309
        // digits, a point and 30 more make 340. With 8, 123.45600 must fail, while 1.00e-07 fits
        // exactly, leaving no room for a terminating null.
        for (const std::size_t room : {std::size_t{8}, std::size_t{400}}) {
          std::array<char, 400> standard{};
          std::array<char, 400> ours{};
          const std::string expected = written(
              std::to_chars(standard.data(), standard.data() + room, value, format, precision),
              standard.data());
          const std::string got = written(
              by_c_library::toChars(ours.data(), ours.data() + room, value, format, precision),
              ours.data());
          EXPECT_EQ(got, expected) << value << " precision " << precision << " room " << room;
        }
      }
    }
  }
}

TEST(PortableTest, CLibraryReadsAsFromChars) {
  for (const std::string_view text :
       {"0.0e0", "1.5e0", "-2.25e-3", "0.1e1", "123456789012345678901234567890.0e-15", "4.9e-324",
        "1.0e400", "7.0e-15x", "3.0e2 ", "1.0e", "abc"}) {
    // No text here reads as -1, so a success reported without storing a value fails the comparison
    // below.
    double standard = -1;
    double ours = -1;
    const auto expected = std::from_chars(text.data(), text.data() + text.size(), standard);
    const auto got = by_c_library::fromChars(text.data(), text.data() + text.size(), ours);
    const bool read = expected.ec == std::errc{};
    // Only success or failure has to agree, not which error: 1.0e400 is out of range, abc is no
    // number.
    EXPECT_EQ(got.ec == std::errc{}, read) << text;
    if (read) {
      // Reading stops at the first character that cannot continue the number: 1.0e has no exponent
      // digits, so only 1.0 is taken.
      EXPECT_EQ(got.ptr, expected.ptr) << text;
      EXPECT_EQ(ours, standard) << text;
    }
  }
}

}  // namespace
}  // namespace yomitas::platform::portable
