// The picture, the scale and the maximum-count line on the main program's screen: every picture
// pixel through several display windows, the scale's ticks and labels for typical and degenerate
// windows, the "MAX COUNTS=" line, and the drawing state each leaves.
#include "viewer/picture.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/graph_text_reference.h"

namespace yomitas::viewer {
namespace {

using ui::testing::graphTextBlock;
using ui::testing::PanelsRig;

struct PictureRig : PanelsRig {
  Picture picture{graphics, panels};
};

// Every byte value in every row, shifted from row to row so that the row order shows.
CountImage rampImage() {
  CountImage image{};
  for (std::size_t j = 0; j < 256; ++j) {
    for (std::size_t x = 0; x < 256; ++x) {
      image[256 * j + x] = static_cast<uint8_t>((x + 7 * j) & 0xFF);
    }
  }
  return image;
}

TEST(Picture, DrawImageShowsEverySampleThroughTheWindowAndNothingBelow) {
  struct Case {
    std::string name;
    int32_t level;
    int32_t width;
    std::map<int, int> sample_colours;  // spot values of the window's map
  };
  const Case cases[] = {
      {"initial 128, 256", 128, 256, {{0x00, 0}, {0x10, 1}, {0xFF, 15}}},
      {"level 100, width 50", 100, 50, {{78, 0}, {79, 1}, {122, 15}}},
      {"width 1", 128, 1, {{127, 0}, {128, 0}, {129, 15}}},
      {"width 0 is all colour 0", 128, 0, {{0, 0}, {128, 0}, {255, 0}}},
      {"negative width inverts", 128, -100, {{0, 15}, {200, 0}, {255, 0}}},
      {"width 512 tops out at 7", 128, 512, {{0, 0}, {255, 7}}},
  };
  const CountImage image = rampImage();
  for (const Case& c : cases) {
    auto rig = std::make_unique<PictureRig>();
    DisplayLut lut{};
    BuildDisplayLut(c.level, c.width, 16, lut);
    for (const auto& [sample, colour] : c.sample_colours) {
      ASSERT_EQ(lut[static_cast<std::size_t>(sample)], colour) << c.name << " sample " << sample;
    }

    rig->picture.DrawImage(image, lut, 141, 396, 71, 326);

    const auto& vram = rig->machine.graphicsVram();
    for (int j = 0; j < 256; ++j) {
      for (int x = 0; x < 256; ++x) {
        const uint8_t sample = image[static_cast<std::size_t>(256 * j + x)];
        ASSERT_EQ(vram.pixel(0, 141 + x, 73 + j), lut[sample])
            << c.name << " row " << j << " x " << x;
      }
    }
    // No progress line stays below the last row, nothing is drawn above the first.
    for (int x = 130; x < 410; ++x) {
      ASSERT_EQ(vram.pixel(0, x, 73 + 256), 0) << c.name << " x " << x;
      ASSERT_EQ(vram.pixel(0, x, 72), 0) << c.name << " x " << x;
    }
    EXPECT_EQ(rig->driver.viewPort(), (graphics::ViewPort{141, 73, 396, 328})) << c.name;
    EXPECT_EQ(rig->graphics.colour(), 0) << c.name;
    EXPECT_EQ(rig->graphics.lineStyle(), 0xFFFF) << c.name;
  }
}

// The scale region x 50..100, y 45..340 as it should be: the axis at x 97 from y 71 to 326,
// three-pixel ticks, and each label XORed in with its bottom row 3 pixels below its tick.
using Region = std::array<std::array<int, 296>, 51>;

Region expectedScale(const std::vector<int>& ticks,
                     const std::vector<std::pair<int, std::string>>& labels) {
  Region region{};
  auto at = [&region](int x, int y) -> int& {
    return region[static_cast<std::size_t>(x - 50)][static_cast<std::size_t>(y - 45)];
  };
  for (int y = 71; y <= 326; ++y)
    at(97, y) = 15;
  for (const int y : ticks) {
    if (y >= 51 && y <= 336) {
      for (int x = 95; x <= 97; ++x)
        at(x, y) = 15;
    }
  }
  for (const auto& [y, text] : labels) {
    const auto block = graphTextBlock(text);
    for (int row = 0; row < 8; ++row) {
      for (int x = 0; x < block.width; ++x)
        at(52 + x, y - 3 + row) ^= block.at(x, row);
    }
  }
  return region;
}

TEST(Picture, DrawScaleLabelsTheWindowsEndsAndItsLevel) {
  struct Case {
    std::string name;
    int32_t level;
    int32_t width;
    std::vector<int> ticks;
    std::vector<std::pair<int, std::string>> labels;  // tick y and the text, in drawing order
  };
  const Case cases[] = {
      {"initial window: 128 at y 199",
       128,
       256,
       {71, 326, 199},
       {{71, "    0"}, {326, "  256"}, {199, "  128"}}},
      {"level 10, width 100: tick at y0 + 26, 25.5 rounded away from zero",
       10,
       100,
       {71, 326, 97},
       {{71, "    0"}, {326, "  100"}, {97, "   10"}}},
      // The level's position is the integer-indefinite value, whose low 16 bits put it on the
      // lower end; its label is drawn over the lower label's identical text and, characters
      // being XORed in, the two cancel.
      {"width 0: the level sits at the lower end",
       128,
       0,
       {71, 326, 71},
       {{71, "  128"}, {326, "  128"}, {71, "  128"}}},
      {"negative width: the larger number at the bottom",
       128,
       -100,
       {71, 326, 199},
       {{71, "  178"}, {326, "   78"}, {199, "  128"}}},
      {"negative level: its tick is clipped below the axis",
       -200,
       100,
       {71, 326, -439},
       {{71, "    0"}, {326, "  100"}}},
      // 2147483647 + 1 wraps negative, so the lower end is 0 and the upper end 0 - 2. The level,
      // too wide for its five places, sits at the lower end (its position is out of range); its
      // first character starts left of the view port and is not drawn.
      {"level at the 32-bit limit: the lower end wraps to 0",
       INT_MAX,
       -2,
       {71, 326, 71},
       {{71, "    0"}, {326, "   -2"}, {71, " ****"}}},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<PictureRig>();
    // What was there before is cleared from x 54..98, y 51..336.
    rig->graphics.grColor(3);
    rig->graphics.grBoxFill(54, 98, 51, 336);

    rig->picture.DrawScale(141, 71, 326, c.level, c.width);

    const Region want = expectedScale(c.ticks, c.labels);
    for (int x = 50; x <= 100; ++x) {
      for (int y = 45; y <= 340; ++y) {
        ASSERT_EQ(rig->pixel(0, x, y),
                  want[static_cast<std::size_t>(x - 50)][static_cast<std::size_t>(y - 45)])
            << c.name << " x " << x << " y " << y;
      }
    }
    EXPECT_EQ(rig->driver.viewPort(), (graphics::ViewPort{54, 63, 98, 348})) << c.name;
    EXPECT_EQ(rig->graphics.colour(), 15) << c.name;
    EXPECT_EQ(rig->graphics.lineStyle(), 0xFFFF) << c.name;
  }
}

TEST(Picture, ShowMaxCountsWritesTheLineOverThePreviousOne) {
  struct Case {
    std::string name;
    std::vector<int32_t> maxima;  // shown one after another
    std::string want;
  };
  const Case cases[] = {
      {"255", {255}, "MAX COUNTS=  255"},
      {"0 after 255", {255, 0}, "MAX COUNTS=    0"},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<PictureRig>();
    rig->graphics.grColor(3);
    rig->graphics.grBoxFill(141, 396, 327, 337);
    for (const int32_t maximum : c.maxima) {
      rig->picture.ShowMaxCounts(141, 396, 326, maximum);
    }
    const auto block = graphTextBlock(c.want);
    for (int x = 141; x <= 396; ++x) {
      for (int y = 328; y <= 336; ++y) {
        const int row = y - 329;
        const int k = x - 141;
        const int want = row >= 0 && row < 8 && k < block.width ? block.at(k, row) : 0;
        ASSERT_EQ(rig->pixel(0, x, y), want) << c.name << " x " << x << " y " << y;
      }
      ASSERT_EQ(rig->pixel(0, x, 327), 3) << c.name << " x " << x;
      ASSERT_EQ(rig->pixel(0, x, 337), 3) << c.name << " x " << x;
    }
    EXPECT_EQ(rig->driver.viewPort(), (graphics::ViewPort{141, 63, 396, 71})) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::viewer
