// The fixed-length text type and the three text utilities: trimmed length, lead-byte test and
// the repair of a formatted number.
#include "console/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yomitas::console {
namespace {

// Compares raw bytes to check padding, trimming, lead-byte detection and the in-place repair of
// numbers. bytesOf keeps embedded NULs and makes the bytes unsigned, so 82h compares as 0x82 even
// where char is signed. The later tests run tables of named cases, and the name identifies a
// failing row.
std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

TEST(FixedText, LiteralIsPaddedWithBlanksAndCopyOfCutsOrPads) {
  constexpr FixedText<6> padded("AB");
  EXPECT_EQ(bytesOf("AB    "), std::vector<uint8_t>(padded.view().begin(), padded.view().end()));
  EXPECT_EQ(txtLength(padded), 2);     // passes as a text view
  // Z is no hex digit, so it ends the escape \xA0; the literal's closing NUL is not counted in the
  // three.
  const FixedText exact("\x82\xA0Z");  // deduced as exactly three bytes
  static_assert(decltype(exact)::size() == 3);
  EXPECT_EQ(exact[0], 0x82);
  const auto cut = FixedText<2>::copyOf(padded.view());
  EXPECT_EQ(cut, FixedText<2>("AB"));
  const auto grown = FixedText<4>::copyOf(exact.view());
  EXPECT_EQ(grown, FixedText<4>("\x82\xA0Z "));
}

TEST(TxtLength, DropsTrailingBlanksAndNulsOnly) {
  struct Case {
    std::string name;
    std::string text;
    int32_t length;
  };
  // The mixed case passes its length of 5, since the literal alone would end at the first NUL.
  const std::vector<Case> cases = {
      {"AB and two blanks", "AB  ", 2},
      {"four blanks", "    ", 0},
      {"empty", "", 0},
      {"mixed NULs and blanks", std::string("AB\0 \0", 5), 2},
      {"leading blank kept", " A", 2},
      {"inner blank kept", "A B", 3},
      {"double-byte character", "\x82\xA0 ", 2},
  };
  for (const Case& c : cases) {
    const auto bytes = bytesOf(c.text);
    EXPECT_EQ(txtLength(bytes), c.length) << c.name;
  }
}

TEST(TxtIsLead, TellsShiftJisLeadBytesByTheFirstByte) {
  struct Case {
    std::string name;
    std::vector<uint8_t> text;
    int32_t lead;
  };
  // The values sit on both edges of the lead ranges 81h-9Fh and E0h-FCh, and just outside them.
  const std::vector<Case> cases = {
      {"81h", {0x81, 0x40}, 1},
      {"9Fh", {0x9F}, 1},
      {"E0h", {0xE0}, 1},
      {"FCh", {0xFC}, 1},
      {"80h", {0x80}, 0},
      {"A0h (katakana area)", {0xA0}, 0},
      {"DFh half-width katakana", {0xDF}, 0},
      {"FDh", {0xFD}, 0},
      {"letter before a lead", {'A', 0x82}, 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    // Neither answer is -7, so a call that leaves result unwritten fails, even for empty text.
    int32_t result = -7;
    txtIsLead(c.text, result);
    EXPECT_EQ(result, c.lead) << c.name;
  }
}

TEST(TxtFixNumber, SuppliesTheMissingZeroOnlyAfterALeadingBlank) {
  struct Case {
    std::string name;
    std::string before;
    std::string after;
  };
  // The length stays the same: in " -.50" the minus moves into the blank and the zero takes its
  // old place.
  const std::vector<Case> cases = {
      {"blank point", " .50", "0.50"},
      {"blank minus point", " -.50", "-0.50"},
      {"wider field", "   -.5", "  -0.5"},
      {"digit before the point", "  12.5", "  12.5"},
      {"no leading blank", "12.5", "12.5"},
      {"minus without leading blank", "-.5", "-.5"},
      {"no point", "  50", "  50"},
      {"first point decides", " 1. .5", " 1. .5"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    auto bytes = bytesOf(c.before);
    txtFixNumber(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.after) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::console
