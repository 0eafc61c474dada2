// The title lines and the colour bar: the cells of the three lines and their blanking, the
// patches of the bar, and the bar taking a new colour scale without being redrawn.
#include "viewer/main_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "support/screen_rig.h"
#include "viewer/colour_scales.h"

namespace yomitas::viewer {
namespace {

using plot::testing::ScreenRig;

struct MainScreenRig : ScreenRig {
  MainScreenRig() { plot.plInit(4, 1); }
  void print(int row, int column, const std::string& text) {
    const std::vector<uint8_t> b(text.begin(), text.end());
    console.txtPrint(row, column, b, 2, 0);
  }
  MainScreen screen{console, graphics};
};

TEST(MainScreen, TitleLinesFillTwentySixColumnsFromColumnTwentyTwo) {
  auto rig = std::make_unique<MainScreenRig>();
  for (const int row : {5, 6, 18}) {
    rig->print(row, 21, "L");
    rig->print(row, 48, "R");
  }
  rig->screen.ShowTitleLines(1);
  // Row 5 opens with the full-width 【 (JIS 215Ah) and ヨ (2568h), each over two cells, and ends
  // in four blanks; the credit lines open and end with a blank around full-width text.
  EXPECT_EQ(rig->charAt(5, 22), 0x5A01);
  EXPECT_EQ(rig->charAt(5, 23), 0xDA01);
  EXPECT_EQ(rig->charAt(5, 24), 0x6805);
  EXPECT_EQ(rig->charAt(5, 25), 0xE805);
  for (int column = 44; column <= 47; ++column) {
    EXPECT_EQ(rig->charAt(5, column), 0x20) << column;
  }
  for (const int row : {6, 18}) {
    EXPECT_EQ(rig->charAt(row, 22), 0x20) << row;
    EXPECT_NE(rig->charAt(row, 23) & 0x7F00, 0) << row;
    EXPECT_EQ(rig->charAt(row, 24) & 0x8000, 0x8000) << row;
    EXPECT_EQ(rig->charAt(row, 47), 0x20) << row;
  }
  for (const int row : {5, 6, 18}) {
    for (int column = 22; column <= 47; ++column) {
      EXPECT_EQ(rig->attrAt(row, column), 0xE1) << row << ", " << column;
    }
    EXPECT_EQ(rig->charAt(row, 21), 'L') << row;
    EXPECT_EQ(rig->charAt(row, 48), 'R') << row;
  }
}

TEST(MainScreen, TitleLinesModeZeroBlanksThePlacesEveryTime) {
  auto rig = std::make_unique<MainScreenRig>();
  rig->screen.ShowTitleLines(1);
  for (int round = 1; round <= 2; ++round) {
    rig->screen.ShowTitleLines(0);
    for (const int row : {5, 6, 18}) {
      for (int column = 22; column <= 47; ++column) {
        EXPECT_EQ(rig->charAt(row, column), 0x20) << round << ": " << row << ", " << column;
        EXPECT_EQ(rig->attrAt(row, column), 0xE1) << round << ": " << row << ", " << column;
      }
    }
  }
}

TEST(MainScreen, ColourBarStacksSixteenPatchesFromColourZeroAtY71) {
  auto rig = std::make_unique<MainScreenRig>();
  rig->graphics.grColor(3);
  rig->graphics.grBoxFill(90, 140, 60, 340);
  rig->screen.DrawColourBar(141, 71, 326);
  // Patch c covers y 71 + 16c .. 87 + 16c; its top row is covered by patch c + 1.
  const std::pair<int, int> rows[] = {{70, 3},  {71, 0},   {86, 0},   {87, 1},   {102, 1}, {103, 2},
                                      {199, 8}, {311, 15}, {326, 15}, {327, 15}, {328, 3}};
  for (const auto& [y, colour] : rows) {
    for (int x = 101; x <= 131; ++x) {
      ASSERT_EQ(rig->pixel(0, x, y), colour) << "x " << x << " y " << y;
    }
    EXPECT_EQ(rig->pixel(0, 100, y), 3) << "y " << y;
    EXPECT_EQ(rig->pixel(0, 132, y), 3) << "y " << y;
  }
  for (int c = 0; c < 16; ++c) {
    for (int y = 71 + 16 * c; y < 87 + 16 * c; ++y) {
      ASSERT_EQ(rig->pixel(0, 116, y), c) << "y " << y;
    }
  }
}

TEST(MainScreen, ColourBarTakesANewScaleWithoutBeingRedrawn) {
  auto rig = std::make_unique<MainScreenRig>();
  ColourScales scales{rig->graphics};
  scales.SetGreyScale();
  rig->screen.DrawColourBar(141, 71, 326);
  const auto& vram = rig->machine.graphicsVram();
  const std::array<platform::GraphicsVram::Plane, 4> before = {vram.plane(0, 0), vram.plane(0, 1),
                                                               vram.plane(0, 2), vram.plane(0, 3)};
  scales.NextColourScale();
  for (int plane = 0; plane < 4; ++plane) {
    EXPECT_EQ(vram.plane(0, plane), before[static_cast<std::size_t>(plane)]) << plane;
  }
  EXPECT_EQ(vram.palette()[11].red, 15);
  EXPECT_EQ(vram.palette()[11].green, 0);
}

}  // namespace
}  // namespace yomitas::viewer
