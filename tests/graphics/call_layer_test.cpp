// The graphics call layer against the planes and the machine's display state: bottom-up
// coordinates turned into device rows, view ports ordered as unsigned numbers, the line style and
// its advance after grLineTo, hatch tiles, grKanji's code building, and grPixelRow writing the
// access page directly and only inside the screen.
#include "graphics/call_layer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "graphics_test_support.h"

namespace yomitas::graphics {
namespace {

using testing::litPixels;
using testing::Pixels;
using testing::rowPicture;

// Adds the call layer to the driver fixture, so a test can compare what the layer remembers with
// what the driver and the planes hold. The base is built first, so machine and driver exist when
// the layer is given them.
struct LayerFixture : testing::DriverFixture {
  GraphicsCallLayer layer{machine, driver};
};

TEST(GraphicsCallLayer, StartsAtTheTopLeftInColourSevenWithASolidStyle) {
  LayerFixture f;
  // Both outputs start at -1, so a grWhere that wrote nothing would fail the checks below.
  int32_t x = -1;
  int32_t y = -1;
  f.layer.grWhere(x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 399);
  f.layer.grLineTo(3, 399);
  // rowPicture takes a row and then the first and last x, both included, so 0 to 4 gives five
  // characters. The dot at x = 4 shows that the line stops on its end point, x = 3.
  EXPECT_EQ(rowPicture(f.vram(), 0, 0, 4), "7777.");
}

// grView takes both x and then both y, while ViewPort lists x1, y1, x2, y2. Each y becomes 399 - y
// before its pair is ordered, so 300 and 100 become rows 99 and 299.
TEST(GrView, OrdersEachPairAsUnsigned16BitNumbersAfterTurningY) {
  struct Case {
    const char* name;
    int32_t x1, x2, y1, y2;
    ViewPort device;
    bool fill_drawn;
  };
  // In 16 bits 65536 + 40 is 40 and -65536 + 100 is 100. As an unsigned number -10 is 65526, so it
  // sorts after 100, yet the view port holds it as -10 again; x1 = 100 then lies past x2 and
  // nothing is open to drawing.
  const Case cases[] = {
      {"given in reverse", 600, 40, 300, 100, {40, 99, 600, 299}, true},
      {"given in order", 40, 600, 100, 300, {40, 99, 600, 299}, true},
      {"only the low 16 bits count", 65536 + 40, 600, 300, -65536 + 100, {40, 99, 600, 299}, true},
      {"a negative x sorts last and empties the view port",
       -10,
       100,
       0,
       399,
       {100, 0, -10, 399},
       false},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    f.layer.grView(c.x1, c.x2, c.y1, c.y2);
    EXPECT_EQ(f.driver.viewPort(), c.device) << c.name;
    // The fill spans the full screen, so it leaves no lit pixel only when the view port lets
    // nothing through.
    f.layer.grBoxFill(0, 639, 0, 399);
    EXPECT_EQ(litPixels(f.vram()).empty(), !c.fill_drawn) << c.name;
  }
}

TEST(GrScreen, ChoosesTheAccessAndDisplayPagesAndRemembersTheSetting) {
  struct Case {
    const char* name;
    int32_t page;
    int32_t display;
    bool display_on;
    int display_page;
    int access_page;
  };
  // The page argument counts from 1, so page 2 gives access page 1. Display 0 turns the display
  // off; 1 and 2 turn it on and show page 0 or 1.
  const Case cases[] = {
      {"page 2, display 2: page 1 accessed and shown", 2, 2, true, 1, 1},
      {"page 1, display 0: the display off", 1, 0, false, 0, 0},
      {"page 1, display 1: page 0 shown", 1, 1, true, 0, 0},
      {"page 2, display 1: page 1 accessed, page 0 shown", 2, 1, true, 0, 1},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    // A view port smaller than the screen is set first, because otherwise a reset to the full
    // screen could not be told from no change at all.
    f.layer.grView(10, 20, 30, 40);
    f.layer.grScreen(c.page, c.display);
    EXPECT_EQ(f.vram().displayOn(), c.display_on) << c.name;
    EXPECT_EQ(f.vram().displayPage(), c.display_page) << c.name;
    EXPECT_EQ(f.vram().accessPage(), c.access_page) << c.name;
    // The remembered setting holds the page counted from 0 but the display argument as it was
    // passed.
    EXPECT_EQ(f.layer.screenSetting(), (ScreenSetting{c.page - 1, c.display})) << c.name;
    // The driver's view port is reset, the one the layer remembers is not.
    EXPECT_EQ(f.driver.viewPort(), (ViewPort{0, 0, 639, 399})) << c.name;
    // LayerViewPort lists both x and then both y in device rows, smaller first: 399 - 40 = 359 and
    // 399 - 30 = 369.
    EXPECT_EQ(f.layer.view(), (LayerViewPort{10, 20, 359, 369})) << c.name;
  }
}

TEST(GrPalette, SendsGreenRedAndBlueAsOneTwelveBitValue) {
  LayerFixture f;
  // The three levels differ so that a swap shows. The second argument goes to bits 8 to 11, the
  // first to bits 4 to 7 and the third to bits 0 to 3, which makes 1, 2, 3 into 213h.
  f.layer.grPalette(5, 1, 2, 3);
  EXPECT_EQ(f.vram().palette()[5], (platform::PaletteEntry{2, 1, 3}));
  EXPECT_EQ(f.driver.livePalette()[5], 0x213);
}

TEST(GrCls, ClearsTextViewPortOrWholeScreenAndKeepsTheRememberedViewPort) {
  struct Case {
    const char* name;
    std::function<void(GraphicsCallLayer&)> clear;
    bool text_cleared;
    bool view_cleared;
    bool screen_cleared;
  };
  const Case cases[] = {
      {"mode 1: the text screen", [](GraphicsCallLayer& l) { l.grCls(1); }, true, false, false},
      {"mode 2: the view port", [](GraphicsCallLayer& l) { l.grCls(2); }, false, true, false},
      {"mode 3: text and the whole screen", [](GraphicsCallLayer& l) { l.grCls(3); }, true, true,
       true},
      {"grClearGraphics: the view port", [](GraphicsCallLayer& l) { l.grClearGraphics(); }, false,
       true, false},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    testing::paint(f.machine, 5);
    f.machine.dosConsole().output('X');
    f.layer.grView(10, 20, 390, 380);  // device x 10..20, y 9..19
    c.clear(f.layer);
    EXPECT_EQ(f.machine.textVram().charWord(0), c.text_cleared ? 0x20 : 'X') << c.name;
    // Pixel (15, 15) lies inside the view port, while (5, 5) and (639, 399) lie outside it, so
    // together they tell a view port clear from a whole screen clear.
    EXPECT_EQ(f.vram().pixel(0, 15, 15), c.view_cleared ? 0 : 5) << c.name;
    EXPECT_EQ(f.vram().pixel(0, 5, 5), c.screen_cleared ? 0 : 5) << c.name;
    EXPECT_EQ(f.vram().pixel(0, 639, 399), c.screen_cleared ? 0 : 5) << c.name;
    EXPECT_EQ(f.layer.view(), (LayerViewPort{10, 20, 9, 19})) << c.name;
    // Mode 3 leaves the driver's view port on the whole screen, so later drawing reaches past
    // the view port the layer remembers.
    f.layer.grColor(3);
    f.layer.grBoxFill(0, 639, 0, 399);
    EXPECT_EQ(f.vram().pixel(0, 15, 15), 3) << c.name;
    EXPECT_EQ(f.vram().pixel(0, 5, 5), c.screen_cleared ? 3 : 5) << c.name;
    EXPECT_EQ(f.vram().pixel(0, 639, 399), c.screen_cleared ? 3 : 5) << c.name;
  }
}

TEST(GrMove, PositionIsKeptBottomUpAndLinesStartAtItsDeviceRow) {
  LayerFixture f;
  int32_t x = 0;
  int32_t y = 0;
  f.layer.grMove(10, 20);
  f.layer.grWhere(x, y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  // A line to the current position has no length but still draws its one pixel, on row 399 - 20 =
  // 379.
  f.layer.grLineTo(10, 20);
  EXPECT_EQ(litPixels(f.vram()), (Pixels{{10, 379}}));
  f.layer.grLineTo(30, 50);
  f.layer.grWhere(x, y);
  EXPECT_EQ(x, 30);
  EXPECT_EQ(y, 50);
  // Results carry only the low 16 bits.
  f.layer.grMove(-5, 400);
  f.layer.grWhere(x, y);
  // -5 comes back as 65536 - 5 = 65531, because the result is not sign-extended. A y of 400, one
  // above the top row, is kept and not clamped.
  EXPECT_EQ(x, 65531);
  EXPECT_EQ(y, 400);
}

// The x of the 1 bits of a style, bit 15 at x = 0.
std::vector<int> styleRun(int style) {
  std::vector<int> xs;
  for (int bit = 0; bit < 16; ++bit) {
    // Bit 15 is tested first, so the x values come out in rising order, as the comparison needs:
    // C3C3h gives 0, 1, 6, 7, 8, 9, 14, 15.
    if ((style >> (15 - bit)) & 1)
      xs.push_back(bit);
  }
  return xs;
}

// After a line the style is rotated left by n mod 16, n being the larger of |dx| and |dy|. For n =
// 10, F0F0h = 1111000011110000 becomes 1100001111000011 = C3C3h; for n = 300 the turn is 300 - 18
// * 16 = 12 bits.
TEST(GrLineTo, TurnsTheStyleByTheLongerSideOfEachLine) {
  struct Case {
    const char* name;
    int32_t start_x, start_y;
    std::vector<std::pair<int32_t, int32_t>> lines;
    int style_after;
  };
  const Case cases[] = {
      {"n = 10: F0F0h becomes C3C3h", 0, 0, {{10, 0}}, 0xC3C3},
      {"then n = 20: C3C3h becomes 3C3Ch", 0, 0, {{10, 0}, {30, 0}}, 0x3C3C},
      {"n = 300 turns by 12 bits", 0, 0, {{300, 0}}, 0x0F0F},
      {"n = 16 comes full circle", 0, 0, {{16, 0}}, 0xF0F0},
      {"n is the larger of |dx| and |dy|", 0, 0, {{3, 10}}, 0xC3C3},
      {"a leftward line counts the same", 20, 0, {{10, 0}}, 0xC3C3},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    f.layer.grLineStyle(4);
    f.layer.grMove(c.start_x, c.start_y);
    for (const auto& [x, y] : c.lines)
      f.layer.grLineTo(x, y);
    // A probe line of 16 pixels on a clear row shows the style as it now stands.
    f.layer.grMove(0, 200);
    // From x = 0 to 15 the probe uses each of the 16 style bits once, bit 15 at the left, so its
    // lit pixels on row 399 - 200 = 199 spell out the style.
    f.layer.grLineTo(15, 200);
    Pixels expected;
    for (const int px : styleRun(c.style_after))
      expected.push_back({px, 199});
    Pixels probe;
    for (const auto& p : litPixels(f.vram())) {
      // The lines under test stay on rows 389 to 399, so keeping row 199 alone drops their pixels
      // from the comparison.
      if (p.y == 199)
        probe.push_back(p);
    }
    EXPECT_EQ(probe, expected) << c.name;
  }
}

// Each line starts on the pixel where the last one ended. The first draws 11 pixels, x 0 to 10,
// but turns the style by only 10, so x = 10 meets the same style bit again and the dashes keep
// their period of 8 across the joints.
TEST(GrLineTo, ConnectedLinesDrawTheDashesOfOneLine) {
  LayerFixture f;
  f.layer.grLineStyle(4);
  f.layer.grLineTo(10, 399);
  f.layer.grLineTo(30, 399);
  f.layer.grLineTo(40, 399);
  EXPECT_EQ(rowPicture(f.vram(), 0, 0, 41), "7777....7777....7777....7777....7777....7.");
}

TEST(GrLineStyle, AnIndexOutsideTheTableLeavesTheStyle) {
  LayerFixture f;
  f.layer.grLineStyle(2);
  // Index 2 has just chosen 8888h, which is not the solid style of a new layer, so falling back to
  // the default would show as well as choosing a wrong entry.
  f.layer.grLineStyle(11);
  f.layer.grLineStyle(-1);
  EXPECT_EQ(f.layer.lineStyle(), 0x8888);
}

TEST(GrBox, OutlinesAndFillsInTheColourAndMovesToTheSecondCorner) {
  LayerFixture f;
  int32_t x = 0;
  int32_t y = 0;
  f.layer.grColor(0x102);      // the low 8 bits: colour 2
  f.layer.grBox(5, 1, 10, 8);  // device rows 389..391
  f.layer.grWhere(x, y);
  // The position is the second corner as the caller gave it, (1, 8), and not a corner of the
  // sorted rectangle.
  EXPECT_EQ((std::pair{x, y}), (std::pair<int32_t, int32_t>{1, 8}));
  EXPECT_EQ(rowPicture(f.vram(), 389, 0, 6), ".22222.");
  EXPECT_EQ(rowPicture(f.vram(), 390, 0, 6), ".2...2.");
  EXPECT_EQ(rowPicture(f.vram(), 391, 0, 6), ".22222.");

  f.layer.grColor(6);
  f.layer.grBoxFill(11, 15, 2, 4);  // device rows 395..397
  f.layer.grWhere(x, y);
  EXPECT_EQ((std::pair{x, y}), (std::pair<int32_t, int32_t>{15, 4}));
  EXPECT_EQ(rowPicture(f.vram(), 396, 10, 16), ".66666.");
  EXPECT_EQ(rowPicture(f.vram(), 398, 10, 16), ".......");
}

TEST(HatchTile, CopiesThePatternIntoTheBytesOfTheSwitchedOnPlanes) {
  // The tile is eight rows of four bytes, one byte per plane. Planes 1 and 3 are on here, so the
  // first row is 00 AA 00 AA and the second 00 55 00 55, which shifts the dots by one pixel from
  // row to row.
  const TileBuffer expected = {0x00, 0xAA, 0x00, 0xAA, 0x00, 0x55, 0x00, 0x55, 0x00, 0xAA, 0x00,
                               0xAA, 0x00, 0x55, 0x00, 0x55, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x55,
                               0x00, 0x55, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x55, 0x00, 0x55};
  EXPECT_EQ(hatchTile(2, {false, true, false, true}), expected);
  // A number that is not a pattern gives an all-zero tile even with every plane on.
  EXPECT_EQ(hatchTile(17, {true, true, true, true}), TileBuffer{});
}

TEST(GrBoxHatch, HatchesInTheSwitchedOnPlanesOverColourZeroWithASolidOutline) {
  struct Case {
    const char* name;
    int32_t pattern, r, g, b, i;
    std::string row1;  // device row 1, x 0..9
    std::string row2;
  };
  // Red is plane 1 and intensity plane 3, so their dots have colour 2 + 8 = Ah. Row 1 takes the
  // tile byte 55h, with dots at odd x, and row 2 takes AAh, with dots at even x; the outline in
  // colour 4 covers x = 0.
  const Case cases[] = {
      {"pattern 2 in red and intensity", 2, 1, 0, 0, 1, "4A.A.A.A.A", "4.A.A.A.A."},
      {"pattern 1 in green", 1, 0, 1, 0, 0, "4444444444", "4444444444"},
      {"pattern 1 in blue", 1, 0, 0, 1, 0, "4111111111", "4111111111"},
      {"pattern 13: lines on odd rows, in all planes", 13, 1, 1, 1, 1, "4FFFFFFFFF", "4........."},
      {"pattern 0 is not a pattern", 0, 1, 1, 1, 1, "FFFFFFFFFF", "FFFFFFFFFF"},
      {"pattern 17 is not a pattern", 17, 1, 1, 1, 1, "FFFFFFFFFF", "FFFFFFFFFF"},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    // On a screen full of colour 15 a gap in the hatch shows as cleared to 0, and a number that is
    // not a pattern shows that even the outline is left out.
    testing::paint(f.machine, 15);
    f.layer.grMove(50, 60);
    f.layer.grBoxHatch(0, 31, 399, 392, 4, c.pattern, c.r, c.g, c.b, c.i);
    EXPECT_EQ(rowPicture(f.vram(), 1, 0, 9), c.row1) << c.name;
    EXPECT_EQ(rowPicture(f.vram(), 2, 0, 9), c.row2) << c.name;
    int32_t x = 0;
    int32_t y = 0;
    f.layer.grWhere(x, y);
    // Unlike grBox and grBoxFill, the hatched box leaves the position where grMove put it.
    EXPECT_EQ((std::pair{x, y}), (std::pair<int32_t, int32_t>{50, 60})) << c.name;
  }
}

TEST(GrKanji, BuildsTheCodeFromKindAndBytesAndDrawsAtTheTopLeftCorner) {
  struct Case {
    const char* name;
    int32_t kind;
    std::vector<uint8_t> bytes;
    uint16_t code;
  };
  // Kinds 1 and 2 put 01h or 80h above the single byte. For 88h 9Fh the JIS row is (88h - 81h) * 2
  // + 21h + 1 = 30h, the 1 added because the second byte is at least 9Fh, and the column is 9Fh -
  // 7Eh = 21h.
  const Case cases[] = {
      {"kind 3: Shift-JIS 889Fh as JIS 3021h", 3, {0x88, 0x9F}, 0x3021},
      {"kind 1: the 8 x 8 font", 1, {'A'}, 0x0141},
      {"kind 2: the 8 x 16 font", 2, {'A'}, 0x8041},
      {"a first byte from F0h on passes unconverted", 0, {0xF0, 0x40}, 0xF040},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    testing::paint(f.machine, 9);
    f.layer.grColor(6);
    f.layer.grKanji(13, 392, c.bytes, c.kind, 4);
    // The same glyph is drawn by calling the driver directly with a hand-built block, where y is
    // the device row 399 - 392 = 7. Equal planes then prove the code, place, mode and colours all
    // at once.
    LayerFixture reference;
    testing::paint(reference.machine, 9);
    reference.call(GD_KANJI, testing::RawBlock()
                                 .word(0, 13)
                                 .word(2, 7)
                                 .word(4, c.code)
                                 .byte(6, 4)
                                 .byte(7, 1)
                                 .byte(8, 6)
                                 .byte(9, 0));
    EXPECT_EQ(testing::planesOf(f.vram()), testing::planesOf(reference.vram())) << c.name;
    int32_t x = 0;
    int32_t y = 0;
    f.layer.grWhere(x, y);
    EXPECT_EQ((std::pair{x, y}), (std::pair<int32_t, int32_t>{13, 392})) << c.name;
  }
  // The comparison above would also hold if both sides drew nothing, so one glyph is drawn on an
  // empty screen to rule that out.
  LayerFixture f;
  f.layer.grKanji(13, 392, std::vector<uint8_t>{0x88, 0x9F}, 3, 4);
  EXPECT_FALSE(litPixels(f.vram()).empty()) << "the kanji has pixels";
}

TEST(GrPixelRow, WritesColoursIntoTheAccessPageAndDropsPixelsOffTheScreen) {
  // Only the low four bits of a colour count: 10h is written as 0 and FBh as Bh.
  const std::vector<uint8_t> colours = {0x10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A, 0xFB};
  struct Case {
    const char* name;
    int32_t page;  // as grScreen takes it
    int32_t x, y, count;
    int first_x;      // where the first written pixel lands
    int first_index;  // and which colour it takes
    int written;
  };
  // A row at x = 630 keeps the ten pixels up to x = 639. At x = -2 the first two colours fall off
  // the left side, so x = 0 takes the colour at index 2 and ten are written. A y of 400 or -1
  // gives row -1 or 400, both off the screen.
  const Case cases[] = {
      {"twelve pixels from x = 4 on the top row", 1, 4, 399, 12, 4, 0, 12},
      {"to the access page", 2, 4, 399, 12, 4, 0, 12},
      {"count 0 draws nothing", 1, 4, 399, 0, 0, 0, 0},
      {"no more pixels than colours", 1, 4, 399, 100, 4, 0, 12},
      {"past the right edge: dropped, not wrapped", 1, 630, 0, 12, 630, 0, 10},
      {"left of the screen: dropped", 1, -2, 200, 12, 0, 2, 10},
      {"above the screen", 1, 4, 400, 12, 0, 0, 0},
      {"below the screen", 1, 4, -1, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    LayerFixture f;
    f.layer.grScreen(c.page, 1);
    // This comes after grScreen, so it fills the page that will be written. Colour 15 is not among
    // the written colours, so each written pixel stands out, colour 0 included.
    testing::paint(f.machine, 15);
    f.layer.grView(100, 200, 100, 200);  // ignored by direct writes
    f.layer.grPixelRow(c.x, c.y, colours, c.count);

    const int page = c.page - 1;
    const int row = 399 - c.y;
    for (int py = 0; py < 400; ++py) {
      for (int px = 0; px < 640; ++px) {
        const int at = px - c.first_x;
        const bool written = py == row && at >= 0 && at < c.written;
        const int expected =
            written ? colours[static_cast<std::size_t>(c.first_index + at)] & 0x0F : 15;
        const int actual = f.vram().pixel(page, px, py);
        if (actual != expected) {
          ADD_FAILURE() << c.name << ": pixel (" << px << ", " << py << ") is " << actual
                        << ", expected " << expected;
          // Setting py to its limit ends the outer loop too, so a case reports its first wrong
          // pixel and not up to 256000 of them.
          py = 400;
          break;
        }
      }
    }
    EXPECT_TRUE(testing::litPixels(f.vram(), 1 - page).empty()) << c.name << ": other page";
  }
}

}  // namespace
}  // namespace yomitas::graphics
