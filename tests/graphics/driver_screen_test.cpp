// Screen set-up through the driver: what GD_INIT, GD_SCREEN, GD_VIEW, GD_PALETTE and GD_CLS leave
// in the machine's display state (display on/off, pages, colour mode, palette registers), in the
// planes and on the text screen.
#include <gtest/gtest.h>

#include "graphics_test_support.h"

namespace yomitas::graphics {
namespace {

using platform::PaletteEntry;
using testing::DriverFixture;
using testing::RawBlock;
using testing::rowPicture;
using testing::viewBlock;

// The default palette as green, red and blue levels.
constexpr std::array<PaletteEntry, 16> kDefaultLevels = {{
    {0, 0, 0},
    {0, 0, 15},
    {0, 15, 0},
    {0, 15, 15},
    {15, 0, 0},
    {15, 0, 15},
    {15, 15, 0},
    {15, 15, 15},
    {7, 7, 7},
    {0, 0, 10},
    {0, 10, 0},
    {0, 10, 10},
    {10, 0, 0},
    {10, 0, 10},
    {10, 10, 0},
    {10, 10, 10},
}};

// Bit 0 of the display control turns the display on and bit 5 chooses the page shown, so 21h shows
// page 1. The access page is a separate byte and need not be the page shown.
RawBlock screenBlock(int access_page, int display_control) {
  return RawBlock().byte(0, 3).byte(2, access_page).byte(3, display_control);
}

// Puts the palette registers out of step with the driver's live palette.
void scramblePaletteRegisters(platform::Machine& machine) {
  // Port A8h selects the entry and the next three ports set its levels, so the select must come
  // first. Levels of 3, 3, 3 match no default entry; a later match with the defaults proves that
  // all sixteen were written again.
  for (int i = 0; i < 16; ++i) {
    machine.out8(0xA8, static_cast<uint8_t>(i));
    machine.out8(0xAA, 3);
    machine.out8(0xAC, 3);
    machine.out8(0xAE, 3);
  }
}

TEST(GdInit, ShowsPageZeroInSixteenColoursWithTheDefaultPaletteWhateverCameBefore) {
  DriverFixture f;
  f.call(GD_SCREEN, screenBlock(1, 0x21));
  f.call(GD_VIEW, viewBlock(5, 5, 9, 9));
  f.call(GD_PALETTE, RawBlock().byte(0, 7).word(1, 0x123));
  f.machine.out8(0x6A, 0x00);
  // Scrambled last, because GD_SCREEN and GD_PALETTE above reprogram the registers themselves and
  // would undo it.
  scramblePaletteRegisters(f.machine);

  f.call(GD_INIT, RawBlock());

  const auto& vram = f.vram();
  EXPECT_TRUE(vram.displayOn());
  EXPECT_EQ(vram.displayPage(), 0);
  EXPECT_EQ(vram.accessPage(), 0);
  EXPECT_TRUE(vram.colours16());
  // Needs both the registers and the live palette restored, as entry 7 was changed to 123h through
  // the driver.
  EXPECT_EQ(vram.palette(), kDefaultLevels);
  EXPECT_EQ(f.driver.foregroundColour(), 7);
  EXPECT_EQ(f.driver.backgroundColour(), 0);
  EXPECT_EQ(f.driver.viewPort(), (ViewPort{0, 0, 639, 399}));
}

TEST(GdScreen, SetsPagesAndDisplayResetsTheViewPortAndReprogramsThePalette) {
  struct Case {
    const char* name;
    int access_page;
    int display_control;
    bool display_on;
    int display_page;
    uint8_t flags_before;  // BIOS byte 054Dh: bit 4 and bit 3 the timing, bit 2 set 2 in use
    uint8_t flags_after;
  };
  // The flag cases change bits 2 and 3 alone. 4Bh is 0100 1011b: with the display on, bit 3 is
  // cleared and bit 2 set, giving 0100 0111b = 47h. 50h has bit 4 set and gains both bits, 5Ch.
  const Case cases[] = {
      {"01h shows page 0", 1, 0x01, true, 0, 0x44, 0x44},
      {"21h shows page 1", 0, 0x21, true, 1, 0x44, 0x44},
      {"00h turns the display off but still sets the access page", 1, 0x00, false, 0, 0x44, 0x44},
      {"20h without the on bit is off too", 0, 0x20, false, 0, 0x44, 0x44},
      {"bit 2 clear: timing set 2 programmed, bit 2 set", 0, 0x21, true, 1, 0x40, 0x44},
      {"bit 2 clear, bit 3 set: cleared before the timing", 1, 0x01, true, 0, 0x4B, 0x47},
      {"bit 2 clear, bit 4 set: bit 3 set with bit 2", 0, 0x21, true, 1, 0x50, 0x5C},
      {"bits 4..3 10b: bit 3 set", 0, 0x21, true, 1, 0x54, 0x5C},
      {"bits 4..3 11b: kept", 1, 0x01, true, 0, 0x5E, 0x5E},
      {"display off: bit 4 set keeps the flags", 0, 0x00, false, 0, 0x50, 0x50},
      {"display off: bit 4 clear clears bit 3", 0, 0x00, false, 0, 0x4C, 0x44},
  };
  for (const Case& c : cases) {
    DriverFixture f;
    f.call(GD_VIEW, viewBlock(100, 50, 200, 60));
    scramblePaletteRegisters(f.machine);
    // Written after the other calls, so that the case starts from exactly this value whatever they
    // left there.
    f.machine.memory().write8(platform::bios_area::kDisplayFlags, c.flags_before);

    f.call(GD_SCREEN, screenBlock(c.access_page, c.display_control));

    const auto& vram = f.vram();
    EXPECT_EQ(vram.displayOn(), c.display_on) << c.name;
    EXPECT_EQ(vram.displayPage(), c.display_page) << c.name;
    EXPECT_EQ(vram.accessPage(), c.access_page) << c.name;
    EXPECT_EQ(f.driver.viewPort(), (ViewPort{0, 0, 639, 399})) << c.name;
    EXPECT_EQ(vram.palette(), kDefaultLevels) << c.name;
    EXPECT_EQ(f.machine.memory().read8(platform::bios_area::kDisplayFlags), c.flags_after)
        << c.name;
    EXPECT_EQ(f.machine.memory().read8(platform::bios_area::kGraphicsCapability),
              c.display_on ? 0xC7 : 0x47)
        << c.name << ": bit 7, the display shown";
  }
}

TEST(GdPalette, StoresTheTwelveBitValueAndReprogramsAllSixteenEntries) {
  DriverFixture f;
  // Without this the other fifteen entries would already hold their defaults, and a call that
  // wrote just entry 3 would pass.
  scramblePaletteRegisters(f.machine);

  f.call(GD_PALETTE, RawBlock().byte(0, 3).word(1, 0x5A7));  // green 5, red 10, blue 7

  auto expected = kDefaultLevels;
  expected[3] = PaletteEntry{5, 10, 7};
  EXPECT_EQ(f.vram().palette(), expected);
  // The live palette keeps the 12-bit form, green in the top digit, then red, then blue. Entry 4
  // still being F00h shows that its neighbour was not touched.
  EXPECT_EQ(f.driver.livePalette()[3], 0x5A7);
  EXPECT_EQ(f.driver.livePalette()[4], 0xF00);
}

TEST(GdView, TakesTheCornersUncheckedSoAnInvertedViewPortDrawsNothing) {
  DriverFixture f;
  f.call(GD_VIEW, viewBlock(100, 50, 20, 10));
  EXPECT_EQ(f.driver.viewPort(), (ViewPort{100, 50, 20, 10}));

  f.call(GD_LINE, testing::lineBlock(0, 0, 639, 399, 7, 2));
  // Row 30 lies between the two corners' rows, so if the driver sorted the corners this line would
  // light x = 20..100.
  f.call(GD_LINE, testing::lineBlock(0, 30, 639, 30, 7, 0));
  EXPECT_TRUE(testing::litPixels(f.vram()).empty());
}

TEST(GdCls, FlagBitsClearTheTextScreenAndTheViewPortInTheBackgroundColour) {
  struct Case {
    const char* name;
    int flags;
    bool text_cleared;
    bool view_cleared;
  };
  // Bit 0 stands for the text screen and bit 1 for the graphics, so 3 does both.
  const Case cases[] = {
      {"0 does nothing", 0, false, false},
      {"1 clears only the text screen", 1, true, false},
      {"2 clears only the graphics view port", 2, false, true},
      {"3 clears both", 3, true, true},
  };
  for (const Case& c : cases) {
    DriverFixture f;
    testing::paint(f.machine, 5);
    // Two characters move the cursor to column 2; a text clear must bring it back to 0 as well as
    // blank the first cell.
    for (const uint8_t ch : {'X', 'Y'})
      f.machine.dosConsole().output(ch);
    f.call(GD_VIEW, viewBlock(13, 5, 38, 7));  // edges inside bytes and words

    f.call(GD_CLS, RawBlock().byte(0, c.flags));

    const auto& text = f.machine.textVram();
    EXPECT_EQ(text.charWord(0), c.text_cleared ? 0x20 : 'X') << c.name;
    EXPECT_EQ(f.machine.dosConsole().cursorColumn(), c.text_cleared ? 0 : 2) << c.name;
    // The view port is 38 - 13 + 1 = 26 pixels wide. It starts in the middle of byte 1 and ends
    // inside byte 4, so the clear has to mask both end bytes; the two 5s on either side show that
    // it did.
    const std::string inside = c.view_cleared ? std::string(26, '.') : std::string(26, '5');
    for (const int y : {5, 6, 7}) {
      EXPECT_EQ(rowPicture(f.vram(), y, 11, 40), "55" + inside + "55") << c.name << " row " << y;
    }
    // Rows 4 and 8 border the view port's rows 5..7 and catch a clear that runs one row too far.
    EXPECT_EQ(rowPicture(f.vram(), 4, 11, 40), std::string(30, '5')) << c.name;
    EXPECT_EQ(rowPicture(f.vram(), 8, 11, 40), std::string(30, '5')) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::graphics
