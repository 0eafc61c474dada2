// The field editor's number operations on texts alone: the format parser, the number reader
// with its failure value, and the checker that tests a number and writes it back through the
// format.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "ui/field_editor.h"
#include "ui/field_rig.h"

namespace yomitas::ui {
namespace {

std::vector<uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// One row of the reader table. Rows are added to kReadCases alone, since the test body has no
// knowledge of single cases.
struct ReadCase {
  const char* name;
  std::string text;  // its declared length is its size
  double number;

  // GoogleTest finds this function through the argument's type, so a failing case is reported by
  // its name and not as a dump of the struct's bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }
};

// Trailing blanks are part of the case, not padding for looks: in "1E3 " the fourth byte gives
// room to make "1.E3", while "1E3" has none and fails. In the long text the first 22 digits are
// kept, and taking 15 of them as decimals leaves 1234567 before the point. In the last row byte 22
// is the 5, so the result is 5 times 10 to the -15.
const std::vector<ReadCase> kReadCases = {
    {"Integer", "  12", 12},
    {"Fraction", "-12.5", -12.5},
    {"PlusSign", "+7  ", 7},
    {"BlanksInsideAreIgnored", "1 2 ", 12},
    {"ExponentGetsAPointFirst", "1E3 ", 1000},
    {"LowercaseExponent", "1.5e2", 150},
    {"SignedExponent", "1.5E-3", 0.0015},
    // The point before the E needs a byte of room in the declared text.
    {"ExponentWithoutRoomForThePoint", "1E3", kNotANumber},
    {"ExponentWithoutDigits", "1E  ", kNotANumber},
    {"OnlyASign", "-   ", kNotANumber},
    {"OnlyAPoint", ".   ", kNotANumber},
    {"Blanks", "    ", kNotANumber},
    {"SignInside", "1-2 ", kNotANumber},
    {"TwoSigns", "--1 ", kNotANumber},
    {"TwoPoints", "1.2.3", kNotANumber},
    {"Letter", "12A ", kNotANumber},
    {"Asterisks", "****", kNotANumber},
    {"BeyondADouble", "1E999 ", kNotANumber},
    // Only 22 bytes are read; with no point among them the last 15 digits are decimals.
    {"LongTextHasImpliedDecimals", std::string("1234567890123456789012345") + "     ",
     1234567.890123456789012},
    {"PointAfterThe22ndByteIsNotRead", std::string(21, ' ') + "5.9", 5e-15},
};

class ReadNumberTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadNumberTable, ReadsOneDecimalNumberOrGivesTheFailureValue) {
  const ReadCase& c = GetParam();
  // The comparison allows a few units in the last place, as 0.0015 and the long text have no exact
  // binary form. It would fail for a NaN even against itself, so kNotANumber has to be an ordinary
  // value.
  EXPECT_DOUBLE_EQ(FieldEditor::uiReadNumber(bytes(c.text)), c.number);
}

// The case name becomes part of the test's name, so it must be unique in its table and made of
// letters and digits only, without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(UiReadNumber, ReadNumberTable, ::testing::ValuesIn(kReadCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct FormatCase {
  const char* name;
  std::string format;
  int32_t width;
  int32_t decimals;  // -1: not written
  int32_t type;

  friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<FormatCase> kFormatCases = {
    {"Integer", "(I4)", 4, -1, 1},
    {"Fixed", "(F8.2)", 8, 2, 2},
    {"Exponent", "(E12.4)", 12, 4, 2},
    {"Text", "(A40)", 40, -1, 5},
    {"NoLetter", "(X9)", 0, 0, 0},
    {"BlanksIgnoredAndNothingAfterThePoint", "(F 8 .)", 8, 0, 2},
    {"AtMostThreeCharacters", "(I1234)", 123, -1, 1},
    {"ILookedForFirst", "(EI5)", 5, -1, 1},
};

class ParseFormatTable : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ParseFormatTable, GivesWidthDecimalsAndType) {
  const FormatCase& c = GetParam();
  // The start value -1 is one the parser gives in no row, so an output it leaves untouched can be
  // told from one it sets to 0.
  int32_t width = -1;
  int32_t decimals = -1;
  int32_t type = -1;
  FieldEditor::uiParseFormat(bytes(c.format), width, decimals, type);
  EXPECT_EQ(width, c.width);
  EXPECT_EQ(decimals, c.decimals);
  EXPECT_EQ(type, c.type);
}

INSTANTIATE_TEST_SUITE_P(UiParseFormat, ParseFormatTable, ::testing::ValuesIn(kFormatCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

struct CheckCase {
  const char* name;
  std::string text;
  int32_t type;
  std::string format;
  std::string text_after;
  // The value as read, not as written back: "12.7" under (I4) leaves "  12" in the text but 12.7
  // here. It is delivered even when the status is 1.
  double number;
  // 0 when the number is accepted, 1 when it is refused. Acceptance does not imply that the text
  // was rewritten, as the row with 2147483648 shows.
  int32_t status;

  friend void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<CheckCase> kCheckCases = {
    {"IntegerWrittenBackRightAligned", "12  ", 1, "(I4)", "  12", 12, 0},
    {"FractionTruncatedInTheText", "12.7", 1, "(I4)", "  12", 12.7, 0},
    {"NegativeTruncatedTowardZero", "-7.9", 11, "(I4)", "  -7", -7.9, 0},
    {"ZeroIsANumber", "0   ", 1, "(I4)", "   0", 0, 0},
    {"TooSmallForAnInteger", "1E-9 ", 1, "(I4)", "1E-9 ", 1e-9, 1},
    {"TooLargeForAnInteger", "1E10 ", 1, "(I4)", "1E10 ", 1e10, 1},
    {"DoesNotFitTheFormat", "12345", 1, "(I4)", "**** ", 12345, 1},
    {"NotANumber", "1-2 ", 1, "(I4)", "1-2 ", kNotANumber, 1},
    // Written back it would wrap to -2147483648: the typed text stays.
    {"BeyondThe32BitRangeStaysAsTyped", "2147483648 ", 1, "(I11)", "2147483648 ", 2147483648.0, 0},
    {"FixedGetsItsLeadingZeroBack", "0.5   ", 2, "(F6.2)", "  0.50", 0.5, 0},
    {"NegativeFixedGetsItsLeadingZeroBack", "-.5   ", 2, "(F6.2)", " -0.50", -0.5, 0},
    {"FixedRounds", "2.345 ", 2, "(F6.1)", "   2.3", 2.345, 0},
    {"ExponentNotation", "1500      ", 2, "(E10.3)", " 0.150E+04", 1500, 0},
    {"NegativeExponent", "-0.00125   ", 2, "(E11.2)", "  -0.13E-02", -0.00125, 0},
    {"FixedWithNoDecimalsEndsInAPoint", "12   ", 2, "(F5.0)", "  12.", 12, 0},
    {"NegativeZeroHasNoMinusSign", "-0    ", 2, "(F6.2)", "  0.00", 0, 0},
    {"NegativeRoundedToZeroHasNoMinusSign", "-0.001", 2, "(F6.2)", "  0.00", -0.001, 0},
    // The exponent of ten after the mantissa .1000: two digits up to 99, then three in the
    // letter's place.
    {"ExponentNineIsPaddedToTwoDigits", "1E8       ", 2, "(E10.4)", "0.1000E+09", 1e8, 0},
    {"ExponentTenNeedsNoPadding", "1E9       ", 2, "(E10.4)", "0.1000E+10", 1e9, 0},
    {"NegativeExponentNineIsPadded", "1E-10     ", 2, "(E10.4)", "0.1000E-09", 1e-10, 0},
    {"ExponentNinetyNineKeepsTheLetter", "1E98      ", 2, "(E10.4)", "0.1000E+99", 1e98, 0},
    {"ExponentOneHundredTakesTheLettersPlace", "1E99      ", 2, "(E10.4)", "0.1000+100", 1e99, 0},
    {"RealTooSmall", "1E-99 ", 2, "(F6.2)", "1E-99 ", 1e-99, 1},
    {"TextTypeIsNotChecked", "ABC ", 5, "(A4)", "ABC ", -1, 0},
};

class CheckNumberTable : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckNumberTable, TestsTheNumberAndWritesItBack) {
  const CheckCase& c = GetParam();
  testing::FieldRig rig;
  std::vector<uint8_t> text = bytes(c.text);
  // In the row of type 5 the number is expected to be still -1, which shows that a text field's
  // number is left alone while its status is set to 0.
  double number = -1;
  int32_t status = -1;
  rig.editor.uiCheckNumber(text, c.type, bytes(c.format), number, status);
  // The whole vector is compared, so a lost or added trailing blank fails as well.
  EXPECT_EQ(std::string(text.begin(), text.end()), c.text_after);
  EXPECT_DOUBLE_EQ(number, c.number);
  EXPECT_EQ(status, c.status);
}

INSTANTIATE_TEST_SUITE_P(UiCheckNumber, CheckNumberTable, ::testing::ValuesIn(kCheckCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace yomitas::ui
