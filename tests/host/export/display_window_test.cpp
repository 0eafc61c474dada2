// The program's window as DICOM's Window Center/Width and NIfTI's cal_min/cal_max: each row a
// window, the program's ramp ends and DICOM's linear window that reproduces it; and the
// program's display as greys, value by value, for DICOM's VOI LUT.
#include "host/export/formats/display_window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace yomitas::exporting {
namespace {

struct WindowCase {
  const char* name;
  int32_t level;
  int32_t width;
  int64_t low;  // where the ramp starts and ends
  int64_t high;
  double center;
  double dicom_width;
};

TEST(DisplayWindow, RampAndDicomWindowOfEachWindow) {
  const WindowCase cases[] = {
      {"initial window", 128, 256, 0, 256, 128.5, 257},
      {"level 100 width 50", 100, 50, 75, 125, 100.5, 51},
      {"low clamped at 0", 10, 100, 0, 100, 50.5, 101},
      {"odd width truncates its half", 100, 51, 75, 126, 101, 52},
      {"width 1", 128, 1, 128, 129, 129, 2},
      {"past the samples", 1000, 512, 744, 1256, 1000.5, 513},
  };
  for (const auto& c : cases) {
    const auto ramp = windowRamp(c.level, c.width);
    const auto window = dicomWindow(c.level, c.width);
    ASSERT_TRUE(ramp && window) << c.name;
    EXPECT_EQ(ramp->low, c.low) << c.name;
    EXPECT_EQ(ramp->high, c.high) << c.name;
    EXPECT_EQ(window->center, c.center) << c.name;
    EXPECT_EQ(window->width, c.dicom_width) << c.name;
    // DICOM's linear window starts at c - 0.5 - (w - 1) / 2: where the program's ramp does.
    EXPECT_EQ(window->center - 0.5 - (window->width - 1) / 2, static_cast<double>(c.low)) << c.name;
  }
}

TEST(DisplayWindow, WidthOfZeroOrLessHasNoWindow) {
  for (const int32_t width : {0, -1, -256}) {
    EXPECT_FALSE(windowRamp(128, width)) << width;
    EXPECT_FALSE(dicomWindow(128, width)) << width;
  }
}

// Greys as the screen shows the grey scale's 16 levels: band b is b * 17, 15 is 255.
TEST(DisplayWindow, VoiLutHoldsTheGreyTheProgramShowsEachValueIn) {
  struct GreyCase {
    const char* name;
    int32_t level;
    int32_t width;
    std::vector<std::pair<int, int>> greys;  // (stored value, grey)
  };
  const GreyCase cases[] = {
      {"initial window", 128, 256, {{0, 0}, {15, 0}, {16, 17}, {128, 136}, {255, 255}}},
      // 25 * f is just below 4 in double: band 3, where the linear window gives band 4.
      {"single-precision factor", 10, 100, {{6, 0}, {7, 17}, {25, 51}, {94, 255}}},
      {"width 0 is black", 128, 0, {{0, 0}, {128, 0}, {255, 0}}},
      {"negative width inverts", 128, -256, {{0, 255}, {128, 136}, {255, 0}}},
      {"past the samples", 1000, 512, {{0, 0}, {255, 0}}},
  };
  for (const auto& c : cases) {
    const VoiLut lut = displayVoiLut(c.level, c.width);
    for (const auto& [value, grey] : c.greys) {
      EXPECT_EQ(lut.greys[static_cast<std::size_t>(value)], grey) << c.name << ": value " << value;
    }
  }
  EXPECT_EQ(displayVoiLut(-5, -2147483647 - 1).explanation,
            "level -5, width -2147483648, 16 grey levels");
}

}  // namespace
}  // namespace yomitas::exporting
