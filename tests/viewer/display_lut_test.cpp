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
        // -2147483648 - 1 wraps to 2147483647; (i - 2147483647) * 8 keeps the low 32 bits
        // 8 * (i + 1).
        EntryCase{
            "low wraps past the most negative level", INT_MIN, 2, {{0, 8}, {1, 15}, {255, 15}}},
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

// Each product goes through a 64-bit integer of which the low 32 bits are kept, so a product
// beyond the 32-bit range wraps instead of becoming 80000000h. Runs under the sanitizers too:
// none of these may overflow or convert a non-finite value.
TEST(BuildDisplayLut, ExtremeWindowsKeepTheLow32BitsOfEachProduct) {
  struct Case {
    std::string name;
    int32_t level;
    int32_t width;
    std::vector<std::pair<int, int>> runs;  // (first sample of a run, its colour), in order
  };
  const Case cases[] = {
      // (i - 2147483647) * 16 has the low 32 bits 16 * (i + 1): above the top colour.
      {"level 2147483647, width 1: every entry 15", INT_MAX, 1, {{0, 15}}},
      // (i - 268435556) * 16 = 16 * (i - 100) - 2^32: a window at 100 after the wrap.
      {"a negative product wraps to a small one", 268435556, 1, {{0, 0}, {101, 15}}},
      // (i - 268435556) * -16 = 2^32 + 16 * (100 - i): inverted, the same place.
      {"a positive product wraps to a small one", 268435556, -1, {{0, 15}, {100, 0}}},
      // low = 2^30 and f = -2^-27: t = 8 - i * 2^-27.
      {"level 0, the most negative width", 0, INT_MIN, {{0, 8}, {1, 7}}},
      {"the largest level, the most negative width", INT_MAX, INT_MIN, {{0, 0}}},
      {"the most negative level, the largest width", INT_MIN, INT_MAX, {{0, 0}}},
      {"the most negative level, width -1", INT_MIN, -1, {{0, 0}}},
  };
  for (const Case& c : cases) {
    DisplayLut lut{};
    lut.fill(0xAA);
    BuildDisplayLut(c.level, c.width, 16, lut);
    for (std::size_t r = 0; r < c.runs.size(); ++r) {
      const int last = r + 1 < c.runs.size() ? c.runs[r + 1].first - 1 : 255;
      for (int i = c.runs[r].first; i <= last; ++i) {
        ASSERT_EQ(lut[static_cast<std::size_t>(i)], c.runs[r].second) << c.name << ": entry " << i;
      }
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
