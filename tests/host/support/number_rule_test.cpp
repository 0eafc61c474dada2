// The number rule on its own: integers as decimal digits without a leading zero, a minus only
// where the range goes below 0, the range's ends included; reals as such an integer with an
// optional point and digits, never an exponent, inf or nan, and only what a double holds.
#include "host/support/number_rule.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "host/support/command_line_parse.h"

namespace yomitas::host {
namespace {

TEST(NumberRule, IntegersAreDecimalDigitsWithinTheirRange) {
  struct Case {
    std::string text;
    IntegerRange range;
    std::optional<int> value;
  };
  const std::vector<Case> cases = {
      {"0", {0, 10}, 0},
      {"10", {0, 10}, 10},
      {"11", {0, 10}, {}},
      {"-0", {0, 10}, {}},  // a minus only where negatives are allowed
      {"-0", {-5, 5}, 0},
      {"-5", {-5, 5}, -5},
      {"-6", {-5, 5}, {}},
      {"-05", {-5, 5}, {}},
      {"00", {0, 10}, {}},
      {"01", {0, 10}, {}},
      {"+1", {0, 10}, {}},
      {"0x1", {0, 10}, {}},
      {"1 ", {0, 10}, {}},
      {"\t1", {0, 10}, {}},
      {"1.", {0, 10}, {}},
      {"", {0, 10}, {}},
      {"-", {-5, 5}, {}},
      {"2147483647", {0, INT_MAX}, INT_MAX},
      {"-2147483648", {INT_MIN, 0}, INT_MIN},
      {"2147483648", {0, INT_MAX}, {}},
      {"99999999999999999999", {0, INT_MAX}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integerIn(c.text, c.range), c.value) << "'" << c.text << "' in " << c.range.text();
  }
}

TEST(NumberRule, RealsAreDigitsWithAnOptionalPointAndDigits) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  const std::vector<Case> cases = {
      {"0", 0.0},
      {"0.5", 0.5},
      {"2", 2.0},
      {"10.25", 10.25},
      {"0.000", 0.0},
      {".5", {}},
      {"5.", {}},
      {"05", {}},
      {"00.5", {}},
      {"1e3", {}},
      {"1E3", {}},
      {"inf", {}},
      {"nan", {}},
      {"-1", {}},
      {"+1", {}},
      {"0x1p3", {}},
      {" 1", {}},
      {"1 ", {}},
      {"1,5", {}},
      {"1.2.3", {}},
      {"", {}},
      {".", {}},
      {"1" + std::string(400, '0'), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(realOf(c.text), c.value) << "'" << c.text << "'";
  }
}

TEST(NumberRule, AnOptionOutsideTheRuleIsAUsageErrorNamingItsTextAndRange) {
  EXPECT_EQ(integerOption("--n", "7", {1, 8}), 7);
  try {
    integerOption("--n", "07", {1, 8});
    FAIL() << "07 was taken";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.message,
              "--n 07: expected an integer from 1 to 8 (decimal digits, no sign or leading "
              "zeros)");
  }
  try {
    integerOption("--n", "+1", {-9, 9});
    FAIL() << "+1 was taken";
  } catch (const UsageError& error) {
    EXPECT_EQ(error.message,
              "--n +1: expected an integer from -9 to 9 (decimal digits after an optional "
              "minus, no leading zeros)");
  }
}

}  // namespace
}  // namespace yomitas::host
