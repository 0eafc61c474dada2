// The display window's lookup table: exact entries for the documented windows, including the
// single-precision factor, width 0 and negative widths.
#include "viewer/display_lut.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <vector>

namespace yomitas::viewer {
namespace {

struct EntryCase {
  std::string name;
  int32_t level;
  int32_t width;
  std::vector<std::pair<int, int>> entries;  // (sample byte, expected colour index)
  friend void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }
};

std::string caseName(const ::testing::TestParamInfo<EntryCase>& param) {
  std::string name = param.param.name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  }
  return name;
}

class BuildDisplayLutEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(BuildDisplayLutEntries, GivesTheDocumentedColourIndices) {
  const EntryCase& c = GetParam();
  DisplayLut lut{};
  lut.fill(0xAA);
  BuildDisplayLut(c.level, c.width, 16, lut);
  for (const auto& [sample, expected] : c.entries) {
    EXPECT_EQ(lut[static_cast<std::size_t>(sample)], expected) << c.name << ": entry " << sample;
  }
  for (const uint8_t entry : lut) {
    EXPECT_LE(entry, 15) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, BuildDisplayLutEntries,
    ::testing::Values(
        EntryCase{
            "initial window", 128, 256, {{0, 0}, {15, 0}, {16, 1}, {127, 7}, {128, 8}, {255, 15}}},
        EntryCase{"level 100 width 50",
                  100,
                  50,
                  {{0, 0}, {78, 0}, {79, 1}, {121, 14}, {122, 15}, {255, 15}}},
        // f = 0.16 as a float; in double 25 * f is just below 4, in float it would round to 4.
        EntryCase{
            "low clamped to 0", 10, 100, {{0, 0}, {6, 0}, {7, 1}, {25, 3}, {93, 14}, {94, 15}}},
        EntryCase{"width 1", 128, 1, {{0, 0}, {127, 0}, {128, 0}, {129, 15}, {255, 15}}},
        EntryCase{"width 512", 128, 512, {{0, 0}, {31, 0}, {32, 1}, {255, 7}}},
        // -2147483648 - 1 wraps to 2147483647, far above every sample: all colour 0.
        EntryCase{"low wraps past the most negative level", INT_MIN, 2, {{0, 0}, {1, 0}, {255, 0}}},
        // low = 128 + 32 = 160 and f = -0.25: samples below low take the upper colours.
        EntryCase{"negative width inverts",
                  128,
                  -64,
                  {{0, 15}, {100, 15}, {156, 1}, {157, 0}, {160, 0}, {255, 0}}}),
    caseName);

TEST(BuildDisplayLut, InitialWindowCutsTheBytesIntoSixteenEqualBands) {
  DisplayLut lut{};
  BuildDisplayLut(128, 256, 16, lut);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(lut[static_cast<std::size_t>(i)], i / 16) << "entry " << i;
  }
}

TEST(BuildDisplayLut, WidthZeroMakesEveryEntryColourZeroAtAnyLevel) {
  for (const int32_t level : {0, 1, 128, 255, 300, -5, INT_MAX, INT_MIN}) {
    DisplayLut lut{};
    lut.fill(9);
    BuildDisplayLut(level, 0, 16, lut);
    for (int i = 0; i < 256; ++i) {
      ASSERT_EQ(lut[static_cast<std::size_t>(i)], 0) << "level " << level << " entry " << i;
    }
  }
}

TEST(BuildDisplayLut, ExtremeWindowsStayWithinTheColoursWithoutOverflow) {
  // Runs under the sanitizers too: none of these may overflow or convert a non-finite value.
  for (const auto& [level, width] : std::vector<std::pair<int32_t, int32_t>>{
           {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}, {INT_MAX, 1}, {INT_MIN, -1}, {0, INT_MIN}}) {
    DisplayLut lut{};
    BuildDisplayLut(level, width, 16, lut);
    for (const uint8_t entry : lut) {
      ASSERT_LE(entry, 15) << level << "/" << width;
    }
  }
}

TEST(TranslateRow, LooksEverySampleUpUnsigned) {
  DisplayLut lut{};
  for (int i = 0; i < 256; ++i)
    lut[static_cast<std::size_t>(i)] = static_cast<uint8_t>(255 - i);
  const std::vector<uint8_t> in = {0x00, 0x7F, 0x80, 0xFF};
  std::vector<uint8_t> out(4, 0);
  translateRow(lut, in, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{0xFF, 0x80, 0x7F, 0x00}));
}

}  // namespace
}  // namespace yomitas::viewer
