// GD_LINE against the planes: Bresenham pixels with both end points, the style word and its
// phase after clipping, the rounded edge points, box outlines with the style carried from side to
// side, solid and tiled fills with the tile aligned to the view port, and nothing outside the
// planes when the view port reaches past the screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics_test_support.h"

namespace yomitas::graphics {
namespace {

using testing::addRun;
using testing::DriverFixture;
using testing::lineBlock;
using testing::litPixels;
using testing::Pixels;
using testing::RawBlock;
using testing::rowPicture;
using testing::viewBlock;

// Sorts by Point's order, row first and then x, which is the order litPixels reads the planes in.
// An expected list can so be written in drawing order and still compare equal as a vector.
Pixels sorted(Pixels pixels) {
  std::sort(pixels.begin(), pixels.end());
  return pixels;
}

// Each triple is first x, last x and row, with both ends included: {28, 30, 5} gives (28, 5), (29,
// 5) and (30, 5). Runs may come in any order but must not overlap, because sorting keeps
// duplicates while litPixels reports a pixel once.
Pixels runs(std::initializer_list<std::array<int, 3>> x1_x2_y) {
  Pixels pixels;
  for (const auto& run : x1_x2_y)
    addRun(pixels, run[0], run[1], run[2]);
  return sorted(pixels);
}

struct LineCase {
  const char* name;
  ViewPort view;
  int x1, y1, x2, y2;
  int style_flag;
  int style;
  Pixels expected;
};

// The error term starts at 0 and a tie steps at once. For (0, 0)-(4, 2) the first step adds 2 * 2
// = 4, which reaches dx = 4, so y moves at x = 1 and again at x = 3. Drawn from (4, 2) the same
// rule moves y at x = 3 and x = 1, so the two directions light different pixels.
TEST(GdLineKind0, DrawsTheBresenhamPixelsOfTheVisiblePartInStyle) {
  const ViewPort full{0, 0, 639, 399};
  const ViewPort past{-50, -50, 700, 450};  // a view port reaching past the screen
  // The style word is used from its top bit, one bit per pixel counted from the unclipped first
  // end point, so F0F0h is four on, four off. Leftwards from x = 39 the lit runs are 39-36, 31-28,
  // 23-20, 15-12 and 7-4; the clip at 30 drops nine pixels and leaves 30-28 of the second run.
  const LineCase cases[] = {
      {"one point", full, 10, 10, 10, 10, 0, 0, {{10, 10}}},
      {"five pixels, error term from 0",
       full,
       0,
       0,
       4,
       2,
       0,
       0,
       {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"drawn from the first end point",
       full,
       4,
       2,
       0,
       0,
       0,
       0,
       {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
      {"steep line steps in y", full, 0, 0, 2, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {"F0F0h dashes", full, 0, 5, 39, 5, 1, 0xF0F0,
       runs({{0, 3, 5}, {8, 11, 5}, {16, 19, 5}, {24, 27, 5}, {32, 35, 5}})},
      {"clipped at x = 2 the dashes keep their place",
       {2, 0, 639, 399},
       0,
       5,
       39,
       5,
       1,
       0xF0F0,
       runs({{2, 3, 5}, {8, 11, 5}, {16, 19, 5}, {24, 27, 5}, {32, 35, 5}})},
      {"drawn leftwards and clipped at x = 30",
       {0, 0, 30, 399},
       39,
       5,
       0,
       5,
       1,
       0xF0F0,
       runs({{28, 30, 5}, {20, 23, 5}, {12, 15, 5}, {4, 7, 5}})},
      {"clipped at the top the dashes keep their place",
       {0, 3, 639, 399},
       5,
       0,
       5,
       20,
       1,
       0xF0F0,
       sorted({{5, 3}, {5, 8}, {5, 9}, {5, 10}, {5, 11}, {5, 16}, {5, 17}, {5, 18}, {5, 19}})},
      // At x = 0: 10 + (10 * -7) / 20 = 6.5 rounds away from zero to 6, not up to 7.
      {"the clipped end rounds halves away from zero", full, -10, 10, 10, 3, 0, 0,
       runs({{0, 1, 6}, {2, 4, 5}, {5, 8, 4}, {9, 10, 3}})},
      // At x = 5: 10 + (15 * -7) / 20 = 4.75 gives 5; from the clipped start (0, 6) it would be
      // 6 + (5 * -3) / 10 = 4.5, rounded to 4.
      {"the second end is clipped from the unclipped end points",
       {0, 0, 5, 399},
       -10,
       10,
       10,
       3,
       0,
       0,
       runs({{0, 2, 6}, {3, 5, 5}})},
      {"style flag 0 ignores the style word", full, 0, 5, 9, 5, 0, 0xF0F0, runs({{0, 9, 5}})},
      {"left of the view port", {10, 0, 639, 399}, -10, 5, 9, 5, 0, 0, {}},
      {"below the view port", full, 0, 400, 639, 450, 0, 0, {}},
      {"past the screen: no wrap into the next row", past, -20, 10, 660, 10, 0, 0,
       runs({{0, 639, 10}})},
      {"past the screen: a row left of it", past, -40, 10, -10, 10, 0, 0, {}},
      {"past the screen: a column above it", past, 10, -40, 10, -10, 0, 0, {}},
      {"past the screen: a slant across its corner",
       past,
       -3,
       5,
       5,
       -3,
       0,
       0,
       {{2, 0}, {1, 1}, {0, 2}}},
  };
  for (const LineCase& c : cases) {
    // A new machine for each case keeps the pixels and view port of one case out of the next.
    DriverFixture f;
    // The view port has to be set first, since the line is clipped against the one in force when
    // it is drawn.
    f.call(GD_VIEW, viewBlock(c.view.x1, c.view.y1, c.view.x2, c.view.y2));
    f.call(GD_LINE,
           lineBlock(c.x1, c.y1, c.x2, c.y2, 7, 0).byte(10, c.style_flag).word(11, c.style));
    // Comparing the whole page also catches strays: without a limit at x = 639, pixel 640 would
    // fall 640 / 8 = 80 bytes on, at the start of the next row.
    EXPECT_EQ(litPixels(f.vram()), c.expected) << c.name;
  }
}

TEST(GdLineKind0, ALineAcrossTheWholeScreenEndsOnTheRoundedEdgePoints) {
  DriverFixture f;
  f.call(GD_LINE, lineBlock(-100, -100, 700, 500, 7, 0));
  // Clipped in x to (0, -25)-(639, 454), then in y to (33, 0)-(566, 399): 534 pixels.
  const Pixels lit = litPixels(f.vram());
  // Stops the test on failure, since front() and back() of an empty list are undefined. The line
  // is longer in x than in y, so it has one pixel per column: 566 - 33 + 1 = 534.
  ASSERT_EQ(lit.size(), 534u);
  EXPECT_EQ(lit.front(), (testing::Point{33, 0}));
  // The y clip works from the points the x clip left: (399 + 25) * 639 / 479 = 565.6 gives 566.
  // The original end points would give -100 + 499 * 800 / 600 = 565.3, rounded to 565.
  EXPECT_EQ(lit.back(), (testing::Point{566, 399}));
}

TEST(GdLineKind0, WritesTheColourIntoAllPlanesAndFFhMeansTheForeground) {
  DriverFixture f;
  // Colour 10 fills planes 1 and 3, the two that colour 5 leaves clear. A line that merely set its
  // own planes would show F instead of 5.
  testing::paint(f.machine, 10);
  f.call(GD_LINE, lineBlock(0, 0, 3, 0, 5, 0));
  f.call(GD_LINE, lineBlock(0, 1, 3, 1, 0xFF, 0));
  EXPECT_EQ(rowPicture(f.vram(), 0, 0, 4), "5555A");
  EXPECT_EQ(rowPicture(f.vram(), 1, 0, 4), "7777A");
}

// Clipping turns the style word, drawing does not: the bottom side starts with 3C3Ch, six places
// on from F0F0h, although the top side has drawn x = 0..10 in between. In 3C3Ch places 2..5 and
// 10..13 from the top are on, which gives x = 2..5 and 10 at the bottom and y = 2..5 on the right.
TEST(GdLineKind1, DrawsTheFourSidesWithTheStyleWordEachSideLeft) {
  const LineCase cases[] = {
      {"solid outline",
       {0, 0, 639, 399},
       2,
       2,
       6,
       4,
       0,
       0,
       runs({{2, 6, 2}, {2, 2, 3}, {6, 6, 3}, {2, 6, 4}})},
      // Top side clipped by 3 (F0F0h turns to 8787h), left side invisible, bottom side clipped by
      // 3 again (3C3Ch), right side drawn with 3C3Ch.
      {"clipped sides turn the style for the next",
       {0, 0, 639, 399},
       -3,
       0,
       10,
       5,
       1,
       0xF0F0,
       runs({{0, 0, 0}, {5, 8, 0}, {10, 10, 2}, {10, 10, 3}, {10, 10, 4}, {2, 5, 5}, {10, 10, 5}})},
  };
  for (const LineCase& c : cases) {
    DriverFixture f;
    // No GD_VIEW is needed, as GD_INIT in the fixture has already set the full screen that both
    // cases name.
    f.call(GD_LINE,
           lineBlock(c.x1, c.y1, c.x2, c.y2, 7, 1).byte(10, c.style_flag).word(11, c.style));
    EXPECT_EQ(litPixels(f.vram()), c.expected) << c.name;
  }
}

TEST(GdLineKind2, CornersInAnyOrderFillTheSameBox) {
  DriverFixture ordered;
  ordered.call(GD_LINE, lineBlock(10, 20, 30, 40, 6, 2));
  // Checked before the comparisons, because a fill that drew nothing would otherwise match itself
  // in the other orders. x = 10..30 makes 21 pixels.
  ASSERT_EQ(rowPicture(ordered.vram(), 30, 9, 31), "." + std::string(21, '6') + ".");
  const std::array<int, 4> orders[] = {{30, 40, 10, 20}, {30, 20, 10, 40}, {10, 40, 30, 20}};
  for (const auto& o : orders) {
    DriverFixture f;
    f.call(GD_LINE, lineBlock(o[0], o[1], o[2], o[3], 6, 2));
    EXPECT_EQ(testing::planesOf(f.vram()), testing::planesOf(ordered.vram()))
        << o[0] << "," << o[1] << " " << o[2] << "," << o[3];
  }
}

TEST(GdLineKind2, FillsInsideTheViewPortAndOutlinesInTheBlockColour) {
  struct Case {
    const char* name;
    ViewPort view;
    int fill_kind;
    int fill_colour;
    std::string edge_row;    // row 10, x 9..21
    std::string middle_row;  // row 12, x 9..21
  };
  const ViewPort full{0, 0, 639, 399};
  // In the clipped case the fill starts straight at x = 15: the outline belongs to the box and is
  // not redrawn along the view port's edge, so row 12 shows five 5s for x = 15..19 and then the
  // right side at x = 20.
  const Case cases[] = {
      {"fill kind 0: the block colour", full, 0, 5, ".22222222222.", ".22222222222."},
      {"fill kind 1: the colour byte at +11", full, 1, 5, ".22222222222.", ".25555555552."},
      {"fill kind 1 with FFh: the foreground", full, 1, 0xFF, ".22222222222.", ".27777777772."},
      {"clipped by the view port", {15, 0, 639, 399}, 1, 5, "......222222.", "......555552."},
  };
  for (const Case& c : cases) {
    DriverFixture f;
    f.call(GD_VIEW, viewBlock(c.view.x1, c.view.y1, c.view.x2, c.view.y2));
    // For a box, bytes 10 and 11 are the fill kind and fill colour; the line and outline kinds
    // have the style flag and style word there.
    f.call(GD_LINE, lineBlock(10, 10, 20, 14, 2, 2).byte(10, c.fill_kind).byte(11, c.fill_colour));
    EXPECT_EQ(rowPicture(f.vram(), 10, 9, 21), c.edge_row) << c.name;
    EXPECT_EQ(rowPicture(f.vram(), 12, 9, 21), c.middle_row) << c.name;
    EXPECT_EQ(rowPicture(f.vram(), 14, 9, 21), c.edge_row) << c.name;
    EXPECT_EQ(rowPicture(f.vram(), 15, 9, 21), std::string(13, '.')) << c.name;
  }
}

TEST(GdLineKind2, ABoxAndViewPortFarPastTheScreenFillOnlyThePlanes) {
  DriverFixture f;
  f.call(GD_VIEW, viewBlock(-1000, -1000, 2000, 2000));
  f.call(GD_LINE, lineBlock(-500, -500, 1000, 1000, 3, 2));
  const auto planes = testing::planesOf(f.vram());
  for (int k = 0; k < 4; ++k) {
    // Colour 3 has bits 0 and 1 set, so planes 0 and 1 must be full and planes 2 and 3 empty.
    // Checking whole planes finds gaps at the screen's edges as well.
    const uint8_t expected = k < 2 ? 0xFF : 0x00;
    EXPECT_TRUE(
        std::all_of(planes[k].begin(), planes[k].end(), [&](uint8_t b) { return b == expected; }))
        << "plane " << k;
  }
}

// Two tile rows at a far pointer in machine memory: row 0 a blue pixel in column 0, row 1 a red
// pixel in column 1. The view port starts at (3, 1), inside a byte.
struct TileFixture : DriverFixture {
  // The tile pointer is already allocated here, since member initialisers run before the
  // constructor body and the machine belongs to the base class.
  TileFixture() {
    for (int i = 0; i < 8; ++i)
      machine.memory().write8(tile.linear() + i, 0);
    // A tile row is four bytes, one for each plane from plane 0 up, with the top bit as column 0.
    // Byte 0 is therefore row 0 in plane 0, colour 1.
    machine.memory().write8(tile.linear() + 0, 0x80);
    // Byte 5 is 4 + 1: row 1, plane 1, and 40h is column 1, so the pixel has colour 2.
    machine.memory().write8(tile.linear() + 5, 0x40);
    // On a background of 15, a tile gap written as colour 0 can be told from a pixel left alone.
    testing::paint(machine, 15);
    call(GD_VIEW, viewBlock(3, 1, 639, 399));
  }
  RawBlock tileBox(int length, platform::FarPointer at) {
    return lineBlock(10, 20, 30, 24, 4, 2)
        .byte(10, 2)
        .byte(13, length)
        .word(14, at.offset)
        .word(16, at.segment);
  }
  platform::FarPointer tile = machine.memory().allocate(8);
};

TEST(GdLineKind2, TileRowsAlignToTheViewPortsTopLeftAndReplaceAllPlanes) {
  TileFixture f;
  f.call(GD_LINE, f.tileBox(8, f.tile));
  // (x - 3) mod 8 picks the tile column, (y - 1) mod 2 the tile row; the gaps become colour 0.
  EXPECT_EQ(rowPicture(f.vram(), 21, 9, 31), "F41.......1.......1..4F");
  // (22 - 1) mod 2 = 1 picks tile row 1, and its pixel in column 1 lands where (x - 3) mod 8 = 1:
  // x = 12, 20 and 28.
  EXPECT_EQ(rowPicture(f.vram(), 22, 9, 31), "F4.2.......2.......2.4F");
  EXPECT_EQ(rowPicture(f.vram(), 20, 9, 31), "F" + std::string(21, '4') + "F");
}

TEST(GdLineKind2, ATileWithoutAWholeRowOrOutsideMemoryDrawsNothingNotEvenTheOutline) {
  struct Case {
    const char* name;
    int length;
    bool use_tile;  // else a pointer whose bytes run past the top of memory
    bool drawn;
  };
  // The length counts in whole rows of four bytes: 9 / 4 gives two rows with one byte over, 3 / 4
  // gives none.
  const Case cases[] = {
      {"nine bytes: two rows, the rest ignored", 9, true, true},
      {"three bytes: no row", 3, true, false},
      {"zero bytes", 0, true, false},
      {"pointer past the end of memory", 8, false, false},
  };
  for (const Case& c : cases) {
    TileFixture f;
    const platform::FarPointer at = c.use_tile ? f.tile : platform::FarPointer{0xFFFF, 0xFFF8};
    f.call(GD_LINE, f.tileBox(c.length, at));
    EXPECT_EQ(rowPicture(f.vram(), 21, 9, 31),
              c.drawn ? "F41.......1.......1..4F" : std::string(23, 'F'))
        << c.name;
    // Row 20 is the top of the outline. It must stay F when the tile is refused, so the tile has
    // to be checked before any side is drawn.
    EXPECT_EQ(rowPicture(f.vram(), 20, 9, 31),
              c.drawn ? "F" + std::string(21, '4') + "F" : std::string(23, 'F'))
        << c.name;
  }
}

}  // namespace
}  // namespace yomitas::graphics
