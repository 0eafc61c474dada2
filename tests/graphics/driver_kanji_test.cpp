// GD_KANJI against the planes: which glyph a code selects (and so the cell it covers), the five
// combine modes per plane from the foreground and background colours, the ROM font table found
// through its pointer word, and the whole-or-nothing test against the view port.
#include <gtest/gtest.h>

#include "graphics_test_support.h"

namespace yomitas::graphics {
namespace {

using testing::DriverFixture;
using testing::litPixels;
using testing::Pixels;
using testing::RawBlock;
using testing::viewBlock;

// These values go into byte 6 of the block and also index the results array in
// CombinesEachPlaneFromTheGlyphTheColoursAndTheScreen, so the numbers and the order of that array
// must stay in step.
constexpr int kPset = 0, kPreset = 1, kOr = 2, kAnd = 3, kXor = 4;

// Byte 7 is set to 1 so that the colours in bytes 8 and 9 are used; a test that wants the driver's
// own colours sets byte 7 again on the result.
RawBlock kanjiBlock(int x, int y, int code, int mode, int foreground, int background) {
  return RawBlock()
      .word(0, x)
      .word(2, y)
      .word(4, code)
      .byte(6, mode)
      .byte(7, 1)
      .byte(8, foreground)
      .byte(9, background);
}

// Lists a cell row by row from its top left corner. Both ends of a run count, hence the - 1: x =
// 13 and width 8 give x 13 to 20.
Pixels cell(int x, int y, int width, int height) {
  Pixels pixels;
  for (int row = y; row < y + height; ++row)
    testing::addRun(pixels, x, x + width - 1, row);
  return pixels;
}

// A screen of many colours, different in every plane, so combine modes have something to meet.
void paintPattern(platform::Machine& machine) {
  for (int k = 0; k < 4; ++k) {
    auto plane = machine.graphicsVram().accessPlane(k);
    for (std::size_t i = 0; i < plane.size(); ++i) {
      // Byte i of plane k is (37 * i + 91 * k) mod 256, so the four planes begin with 0, 91, 182
      // and 17. The same formula gives the same picture on any machine, which lets a second
      // fixture serve as the untouched screen.
      plane[i] = static_cast<uint8_t>((i * 37 + static_cast<std::size_t>(k) * 91) & 0xFF);
    }
  }
}

// The glyph bit of pixel (column, row) as the character generator answers code `bios_code`.
bool glyphBit(const platform::Machine& machine, uint16_t bios_code, int column, int row) {
  std::array<uint8_t, platform::CharacterGenerator::kReplyBytes> reply{};
  machine.characterGenerator().readPattern(bios_code, reply);
  // The reply gives the bytes per row at index 1, and the pattern rows start at index 2.
  const int row_bytes = reply[1];
  // Bit 7 is the leftmost pixel of a byte. For column 10, row 3 of a glyph with two bytes per row,
  // this reads byte 2 + 3 * 2 + 1 = 9 and its bit 7 - 2 = 5.
  return ((reply[2 + row * row_bytes + column / 8] >> (7 - column % 8)) & 1) != 0;
}

TEST(GdKanji, TheCodeSelectsTheGlyphAndItsCell) {
  struct Case {
    const char* name;
    int code;
    int width;
    int height;
  };
  // The high byte decides the cell: 00h is a half-width glyph, 01h the 8 x 8 font, 80h the 8 x 16
  // font, and the remaining codes are two-byte characters of 16 x 16.
  const Case cases[] = {
      {"half-width A, read as 2941h", 0x0041, 8, 16},
      {"half-width katakana, read as 2A31h", 0x00B1, 8, 16},
      {"a control code, read as 2B21h", 0x0005, 8, 16},
      {"a one-byte code from the ROM table", 0x00E0, 8, 16},
      {"font 1: the 8 x 8 pattern of 0041h", 0x0141, 8, 8},
      {"font 80h: the 8 x 16 pattern of 8041h", 0x8041, 8, 16},
      {"a JIS code", 0x3021, 16, 16},
      {"a Shift-JIS code", 0x889F, 16, 16},
  };
  for (const Case& c : cases) {
    DriverFixture f;
    // PRESET with foreground 7: intensity is in neither colour, so its plane is set over the
    // whole cell, whatever the glyph.
    f.call(GD_KANJI, kanjiBlock(13, 7, c.code, kPreset, 7, 0));
    EXPECT_EQ(litPixels(f.vram()), cell(13, 7, c.width, c.height)) << c.name;
  }
}

TEST(GdKanji, CodesThatNameTheSameGlyphDrawTheSamePixels) {
  struct Case {
    const char* name;
    int code;
    int same_as;
  };
  const Case cases[] = {
      {"Shift-JIS 889Fh is JIS 3021h", 0x889F, 0x3021},
      {"half-width A is 2941h", 0x0041, 0x2941},
      {"half-width katakana B1h is 2A31h", 0x00B1, 0x2A31},
      {"a code below 20h is 2B21h", 0x0005, 0x2B21},
  };
  for (const Case& c : cases) {
    DriverFixture a;
    DriverFixture b;
    // With 7 on 4, planes 0 and 1 carry the glyph and plane 2 is set over the whole cell, so the
    // comparison covers both the shape and the extent of the two drawings.
    a.call(GD_KANJI, kanjiBlock(21, 30, c.code, kPset, 7, 4));
    b.call(GD_KANJI, kanjiBlock(21, 30, c.same_as, kPset, 7, 4));
    EXPECT_EQ(testing::planesOf(a.vram()), testing::planesOf(b.vram())) << c.name;
  }
}

// The Shift-JIS code is turned into JIS in the driver's copy only. The block is a writable
// object, as the call layer's is, so a driver that wrote its copy back would show here.
TEST(GdKanji, LeavesTheCallersBlockAsItWas) {
  DriverFixture f;
  GraphicsParamBlock block = kanjiBlock(40, 40, 0x889F, kXor, 15, 0);
  const GraphicsParamBlock before = block;
  f.driver.gdrvCall(GD_KANJI, block);
  EXPECT_EQ(block, before);
  EXPECT_EQ(block.word(4), 0x889F);
}

TEST(GdKanji, CombinesEachPlaneFromTheGlyphTheColoursAndTheScreen) {
  struct Case {
    const char* name;
    int mode;
    int foreground;
    int background;
  };
  const Case cases[] = {
      {"PSET 7 on 0", kPset, 7, 0}, {"PRESET 7 on 0", kPreset, 7, 0},
      {"OR 15 on 0", kOr, 15, 0},   {"AND 7 on 2", kAnd, 7, 2},
      {"XOR 15 on 0", kXor, 15, 0}, {"PSET 3 on 12: one plane each way", kPset, 3, 10},
      {"XOR 9 on 6", kXor, 9, 6},
  };
  struct Glyph {
    int code;
    // The code asked of the character generator for comparison, which can differ from the one in
    // the block: 0141h is drawn from the pattern of 0041h.
    uint16_t bios_code;
    int x;  // none a multiple of 8, so every glyph row straddles two bytes
    int width;
    int height;
  };
  const Glyph glyphs[] = {
      {0x0041, 0x2941, 13, 8, 16}, {0x3021, 0x3021, 101, 16, 16}, {0x0141, 0x0041, 205, 8, 8}};
  const int y = 7;
  for (const Case& c : cases) {
    DriverFixture f;
    paintPattern(f.machine);
    // This screen is never drawn on and supplies each pixel's earlier colour. The three cells, x
    // 13 to 20, 101 to 116 and 205 to 212, do not touch, so one glyph cannot disturb the check of
    // the next.
    DriverFixture original;
    paintPattern(original.machine);
    for (const Glyph& g : glyphs) {
      f.call(GD_KANJI, kanjiBlock(g.x, y, g.code, c.mode, c.foreground, c.background));
      // Rows and columns run one pixel past the cell on each side; that border must keep its old
      // colour, which catches a wrong shift or edge mask.
      for (int row = -1; row <= g.height; ++row) {
        for (int column = -1; column <= g.width; ++column) {
          const int px = g.x + column;
          const int was = original.vram().pixel(0, px, y + row);
          int expected = was;
          if (row >= 0 && row < g.height && column >= 0 && column < g.width) {
            const bool bit = glyphBit(f.machine, g.bios_code, column, row);
            expected = 0;
            for (int k = 0; k < 4; ++k) {
              const bool fg = (c.foreground >> k) & 1;
              const bool bg = (c.background >> k) & 1;
              // The source bit of a plane is 1 if both colours have it, the inverted glyph if only
              // the background has it, the glyph itself if only the foreground has it, and else 0.
              // For 7 on 2 a glyph pixel therefore has source colour 7 and a gap 2.
              const bool s = fg && bg ? true : bg ? !bit : fg ? bit : false;
              const bool d = (was >> k) & 1;
              // The mode picks how source and screen combine. With AND and 7 on 2, an old colour
              // of 12 becomes 7 & 12 = 4 under a glyph pixel and 2 & 12 = 0 in a gap.
              const bool results[] = {s, !s, s || d, s && d, s != d};
              expected |= results[c.mode] << k;
            }
          }
          EXPECT_EQ(f.vram().pixel(0, px, y + row), expected)
              << c.name << " code " << std::hex << g.code << std::dec << " at (" << column << ", "
              << row << ")";
        }
      }
    }
  }
}

// With 15 on 0 the source is the glyph in all four planes, so the second pass flips exactly the
// bits that the first one flipped.
TEST(GdKanji, XorDrawnTwiceRestoresTheScreen) {
  DriverFixture f;
  paintPattern(f.machine);
  const auto before = testing::planesOf(f.vram());
  for (int pass = 0; pass < 2; ++pass) {
    f.call(GD_KANJI, kanjiBlock(13, 7, 0x0041, kXor, 15, 0));
    f.call(GD_KANJI, kanjiBlock(101, 7, 0x889F, kXor, 15, 0));
  }
  EXPECT_EQ(testing::planesOf(f.vram()), before);
}

// Needs the character generator's real glyphs: the drawn pixels are the glyph's 1 bits.
TEST(GdKanji, PsetDrawsTheGlyphsOwnPixels) {
  struct Case {
    const char* name;
    int code;
    uint16_t bios_code;
    int width;
  };
  const Case cases[] = {{"half-width A", 0x0041, 0x2941, 8}, {"kanji 3021h", 0x3021, 0x3021, 16}};
  for (const Case& c : cases) {
    DriverFixture f;
    // Starting from colour 5 shows that PSET also writes the gaps, which must turn to 0 and not
    // stay 5.
    testing::paint(f.machine, 5);
    f.call(GD_KANJI, kanjiBlock(13, 7, c.code, kPset, 7, 0));
    int lit = 0;
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < c.width; ++column) {
        const bool bit = glyphBit(f.machine, c.bios_code, column, row);
        lit += bit ? 1 : 0;
        EXPECT_EQ(f.vram().pixel(0, 13 + column, 7 + row), bit ? 7 : 0)
            << c.name << " at (" << column << ", " << row << ")";
      }
    }
    // An all-blank or all-solid pattern would pass the pixel checks above, since they compare with
    // the same generator; these two bounds reject it.
    EXPECT_GT(lit, 4) << c.name << ": the glyph has pixels";
    EXPECT_LT(lit, c.width * 16) << c.name << ": the glyph has gaps";
  }
}

TEST(GdKanji, ReadsOneByteGlyphsFromTheRomTableThroughItsPointerWord) {
  struct Case {
    int code;
    int index;  // place in the table: 7Ch, 7Eh, 80h..9Fh, E0h..FFh
  };
  // Codes 7Ch and 7Eh take places 0 and 1, 80h to 9Fh places 2 to 33, and E0h to FFh places 34 to
  // 65. The cases are the two single codes and both ends of each range.
  const Case cases[] = {{0x7C, 0}, {0x7E, 1}, {0x80, 2}, {0x9F, 33}, {0xE0, 34}, {0xFF, 65}};
  for (const Case& c : cases) {
    DriverFixture f;
    auto& memory = f.machine.memory();
    const uint16_t end = memory.read16(0xF9900 + 0x3A);
    // The word gives the offset of the table's end, and the table holds 66 glyphs of 16 bytes,
    // 420h in all, so its start lies that far before. The cast keeps the offset within 16 bits.
    const uint32_t table = 0xF9900 + static_cast<uint16_t>(end - 0x420);
    for (int row = 0; row < 16; ++row) {
      // Each byte depends on both the row and the place in the table, so a glyph taken from the
      // wrong place or starting on the wrong row does not match.
      memory.write8(table + static_cast<uint32_t>(c.index * 16 + row),
                    static_cast<uint8_t>(0x81 ^ (row * 17) ^ c.index));
    }
    // At x = 16 the glyph starts on a byte boundary, so its bytes land unshifted in byte 2 of each
    // row, and foreground 1 puts them in plane 0.
    f.call(GD_KANJI, kanjiBlock(16, 3, c.code, kPset, 1, 0));
    for (int row = 0; row < 16; ++row) {
      EXPECT_EQ(f.vram().plane(0, 0)[static_cast<std::size_t>((3 + row) * 80 + 2)],
                0x81 ^ (row * 17) ^ c.index)
          << "code " << std::hex << c.code << std::dec << " row " << row;
    }
  }
}

TEST(GdKanji, DrawsOnlyAGlyphWhollyInsideTheViewPortAndTheScreen) {
  struct Case {
    const char* name;
    ViewPort view;
    int x;
    int y;
    int code;
    int mode;
    bool drawn;
  };
  const ViewPort box{10, 10, 40, 40};
  // Larger than the screen on each side, so here the screen's own edges are what limits drawing.
  const ViewPort past_screen{-100, -100, 1000, 1000};
  // Both edges of the view port are inside it. An 8-pixel glyph at x = 33 ends at 40 and fits,
  // while at 34 it ends at 41 and is dropped whole. A kanji needs 16 pixels, so 25 is its last x
  // in the box and 624 on the screen.
  const Case cases[] = {
      {"touching the right edge", box, 33, 10, 0x0041, kPreset, true},
      {"crossing the right edge", box, 34, 10, 0x0041, kPreset, false},
      {"touching the bottom edge", box, 10, 25, 0x0041, kPreset, true},
      {"crossing the bottom edge", box, 10, 26, 0x0041, kPreset, false},
      {"crossing the left edge", box, 9, 10, 0x0041, kPreset, false},
      {"crossing the top edge", box, 10, 9, 0x0041, kPreset, false},
      {"a kanji touching the right edge", box, 25, 10, 0x3021, kPreset, true},
      {"a kanji crossing the right edge", box, 26, 10, 0x3021, kPreset, false},
      {"in the screen's corner", past_screen, 624, 384, 0x3021, kPreset, true},
      {"crossing the screen's edge", past_screen, 625, 384, 0x3021, kPreset, false},
      {"a mode above 4", box, 10, 10, 0x0041, 5, false},
  };
  for (const Case& c : cases) {
    DriverFixture f;
    f.call(GD_VIEW, viewBlock(c.view.x1, c.view.y1, c.view.x2, c.view.y2));
    // PRESET with 7 on 0 sets the intensity plane over the entire cell, so an empty screen means
    // that nothing was drawn, whatever the glyph looks like.
    f.call(GD_KANJI, kanjiBlock(c.x, c.y, c.code, c.mode, 7, 0));
    EXPECT_EQ(litPixels(f.vram()).empty(), !c.drawn) << c.name;
  }
}

TEST(GdKanji, WithoutTheColoursFlagUsesTheDriversForegroundAndBackground) {
  struct Case {
    const char* name;
    int given;
    bool intensity_set;
  };
  // PSET with 9 on 9 sets planes 0 and 3 over the cell; the driver's 7 on 0 clears plane 3.
  const Case cases[] = {{"colours given", 1, true}, {"colours not given", 0, false}};
  for (const Case& c : cases) {
    DriverFixture f;
    // Colour 8 sets plane 3 alone, so a 00h read from it below shows that the driver cleared it.
    testing::paint(f.machine, 8);
    f.call(GD_KANJI, kanjiBlock(16, 0, 0x3021, kPset, 9, 9).byte(7, c.given));
    // Byte 2 of row 0 and byte 3 of row 15 are opposite corners of the 16 x 16 cell, which covers
    // x 16 to 31.
    EXPECT_EQ(f.vram().plane(0, 3)[0 * 80 + 2], c.intensity_set ? 0xFF : 0x00) << c.name;
    EXPECT_EQ(f.vram().plane(0, 3)[15 * 80 + 3], c.intensity_set ? 0xFF : 0x00) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::graphics
