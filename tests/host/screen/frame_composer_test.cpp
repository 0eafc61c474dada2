// The composite the window shows and the PNG dumps save: graphics through the palette or the
// digital colours, black while the display is off, and the text layer with its attributes, row
// heights and the cursor.
#include "host/screen/frame_composer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/sjis.h"

namespace yomitas::host {
namespace {

using platform::Machine;

// Every test builds its own machine here, writes to it through the same ports and text memory
// calls a program's output would reach, and then takes the picture as a vector of 0x00RRGGBB
// pixels. The compose methods only differ in the route to that vector, so their results can be
// compared element by element.
struct Screen {
  Screen() : machine(platform::MachineSettings{}, clock) {}

  // Every pixel of the access page gets colour index `index`.
  void fillGraphics(int index) {
    // Bit k of the index decides plane k: index 5 is binary 0101, so planes 0 and 2 are filled
    // with ones and planes 1 and 3 with zeros.
    for (int k = 0; k < 4; ++k) {
      auto plane = machine.graphicsVram().accessPlane(k);
      std::fill(plane.begin(), plane.end(), (index >> k) & 1 ? 0xFF : 0x00);
    }
  }
  // The entry number has to go out first, because the three levels that follow land in the entry
  // selected last. The levels are 0 to 15, in the order green, red, blue.
  void setPalette(int index, uint8_t green, uint8_t red, uint8_t blue) {
    machine.out8(0xA8, static_cast<uint8_t>(index));
    machine.out8(0xAA, green);
    machine.out8(0xAC, red);
    machine.out8(0xAE, blue);
  }
  // Both calls count in cells, not bytes: row 3, column 10 is cell 250. The cursor offset used
  // further down counts in bytes instead.
  void setCell(int row, int column, uint16_t word, uint8_t attribute) {
    machine.textVram().setCharWord(row * 80 + column, word);
    machine.textVram().setAttrWord(row * 80 + column, attribute);
  }
  std::vector<uint32_t> compose(FrameComposer::Phase phase = {},
                                FrameComposer::Path path = FrameComposer::Path::kFastest) {
    // The filler has a non-zero top byte, which no expected colour has, so a pixel the composer
    // leaves unwritten cannot pass for black or for any other colour.
    std::vector<uint32_t> frame(FrameComposer::kPixels, 0xDEADBEEF);
    FrameComposer(path).compose(machine, FrameComposer::Frame(frame.data(), frame.size()), phase);
    return frame;
  }
  // The picture composed as colour sources, each turned into its colour.
  std::vector<uint32_t> composeSources(FrameComposer::Phase phase = {},
                                       FrameComposer::Path path = FrameComposer::Path::kFastest) {
    std::vector<uint32_t> frame(FrameComposer::kPixels, 0xDEADBEEF);
    // A source is an index into this table. The table is read from the machine once, so the
    // machine must not change between this line and the end of the composing.
    const auto colours = FrameComposer::sourceColours(machine);
    FrameComposer(path).composeSourceRows(machine, phase, [&](int y, FrameComposer::SourceRow row) {
      for (int x = 0; x < FrameComposer::kWidth; ++x) {
        frame[static_cast<std::size_t>(y * FrameComposer::kWidth + x)] =
            colours.at(row[static_cast<std::size_t>(x)]);
      }
    });
    return frame;
  }
  // The same colour sources composed an area at a time, in tiles of uneven sizes that start and
  // end inside text rows of either height and inside plane bytes; only each tile's own pixels
  // are taken, and a row outside its tile is a fault.
  std::vector<uint32_t> composeSourcesInTiles(FrameComposer::Phase phase,
                                              FrameComposer::Path path) {
    std::vector<uint32_t> frame(FrameComposer::kPixels, 0xDEADBEEF);
    const auto colours = FrameComposer::sourceColours(machine);
    int tile = 0;
    for (int top = 0; top < FrameComposer::kHeight;) {
      // The added 1 keeps each size above zero, so both loops move on. The counter is shared by
      // heights and widths: the first band is 7 % 41 + 1 = 8 rows high and its first tile 26 % 97
      // + 1 = 27 pixels wide. Heights run up to 41 and widths up to 97, and an area at the right
      // or bottom edge is passed on without being cut to the screen.
      const int rows = (++tile * 7) % 41 + 1;
      for (int left = 0; left < FrameComposer::kWidth;) {
        const FrameComposer::Area area{top, rows, left, (++tile * 13) % 97 + 1};
        FrameComposer(path).composeSourceRows(
            machine, phase,
            [&](int y, FrameComposer::SourceRow row) {
              EXPECT_TRUE(y >= area.top && y < area.top + area.rows) << y;
              // The row is indexed by screen column, not from the tile's left edge. Copying stops
              // at 640 because the last tile of a band may reach past it. A pixel that no tile
              // delivers keeps the filler and shows up as a difference.
              for (int x = area.left; x < std::min(area.left + area.columns, 640); ++x) {
                frame[static_cast<std::size_t>(y * FrameComposer::kWidth + x)] =
                    colours.at(row[static_cast<std::size_t>(x)]);
              }
            },
            area);
        left += area.columns;
      }
      top += rows;
    }
    return frame;
  }
  // The ways of composing the same memory: the AVX2 path (where the processor has it), the plain
  // path of every other machine, and the colour sources the PNG dumps store, by either path.
  std::vector<std::pair<std::string, std::vector<uint32_t>>> composeEachWay(
      FrameComposer::Phase phase = {}) {
    // The first entry is the reference that the comparing test holds the others against, so its
    // place in the list matters.
    return {{"fastest path", compose(phase, FrameComposer::Path::kFastest)},
            {"plain path", compose(phase, FrameComposer::Path::kPlain)},
            {"colour sources", composeSources(phase, FrameComposer::Path::kFastest)},
            {"colour sources, plain path", composeSources(phase, FrameComposer::Path::kPlain)},
            {"colour sources an area at a time",
             composeSourcesInTiles(phase, FrameComposer::Path::kFastest)},
            {"colour sources an area at a time, plain path",
             composeSourcesInTiles(phase, FrameComposer::Path::kPlain)}};
  }
  // The seed runs on from plane to plane, so the planes do not repeat each other, and the same
  // seed gives the same picture on every run. The byte is taken from bits 16 to 23, since the
  // lowest bits of this kind of generator repeat after a few steps.
  void randomPlanes(uint32_t seed) {
    for (int k = 0; k < 4; ++k) {
      for (auto& byte : machine.graphicsVram().accessPlane(k)) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(seed >> 16);
      }
    }
  }
  static uint32_t at(const std::vector<uint32_t>& frame, int x, int y) {
    return frame[static_cast<std::size_t>(y * 640 + x)];
  }

  // The clock stays above the machine: members are built in the order they are declared, and the
  // machine's constructor is handed the clock.
  platform::VirtualClock clock;
  Machine machine;
};

// The blank text screen of power-on leaves the graphics alone.
void clearText(Screen& s) {
  // 2000 cells are 25 rows of 80, which also covers the 1600 cells of a 20-line screen. A blank is
  // written as a shown white space without reverse or underline, so none of its pixels is lit.
  for (int cell = 0; cell < 2000; ++cell) {
    s.machine.textVram().setCharWord(cell, 0x20);
    s.machine.textVram().setAttrWord(cell, 0xE1);
  }
}

TEST(FrameGraphics, ColoursComeFromThePaletteOrTheDigitalColoursOrBlack) {
  struct Case {
    std::string name;
    bool colours16;
    bool display_on;
    int index;
    uint32_t expected;
  };
  // Level 2 times 17 is 0x22 and level 15 times 17 is 0xFF, which gives 0x22FFFF for entry 5. In 8
  // colours index 13 (binary 1101) loses its top bit and becomes 5, blue and green, while 6 is red
  // and green; the palette entry set below has no say there.
  for (const Case& c : {Case{"16 colours: levels times 17", true, true, 5, 0x22FFFFu},
                        Case{"8 colours ignore the intensity plane", false, true, 13, 0x00FFFFu},
                        Case{"8 colours, red and green", false, true, 6, 0xFFFF00u},
                        Case{"display off is black", true, false, 5, 0x000000u}}) {
    Screen s;
    clearText(s);
    s.machine.out8(0x6A, c.colours16 ? 1 : 0);
    s.setPalette(5, 15, 2, 15);  // green 15, red 2, blue 15
    s.fillGraphics(c.index);
    s.machine.out8(0xA2, c.display_on ? 0x0D : 0x0C);
    const auto frame = s.compose();
    EXPECT_EQ(Screen::at(frame, 0, 0), c.expected) << c.name;
    EXPECT_EQ(Screen::at(frame, 639, 399), c.expected) << c.name;
  }
}

// Every pixel is the palette colour of its own index, whatever the pattern of the planes and
// wherever the frame starts (the fast path writes a row differently at each alignment).
TEST(FrameGraphics, EachPixelShowsItsOwnIndexWhereverTheFrameStarts) {
  Screen s;
  clearText(s);
  s.machine.out8(0x6A, 1);  // 16 colours through the palette
  for (int i = 0; i < 16; ++i) {
    // The green levels are all different, so no two entries share a colour and a mixed-up index is
    // seen. Entry 3, for example, has green 3, red 12 and blue 21 % 16 = 5, which is 0xCC3355.
    s.setPalette(i, static_cast<uint8_t>(i), static_cast<uint8_t>(15 - i),
                 static_cast<uint8_t>((i * 7) % 16));
  }
  s.randomPlanes(12345);
  const auto& graphics = s.machine.graphicsVram();
  // The expected colour is worked out pixel by pixel from the display page's index and the
  // palette, without the composer. Mismatches are counted so that a broken path gives one failure
  // and not up to 256,000.
  const auto wrongPixels = [&graphics](const uint32_t* frame) {
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        const auto& entry = graphics.palette()[static_cast<std::size_t>(graphics.pixel(0, x, y))];
        const uint32_t expected = uint32_t{entry.red} * 0x11 << 16 |
                                  uint32_t{entry.green} * 0x11 << 8 | uint32_t{entry.blue} * 0x11;
        wrong += frame[y * 640 + x] != expected;
      }
    }
    return wrong;
  };
  // The 16 spare pixels are 64 bytes: rounding up to a boundary skips at most 31 and the largest
  // offset adds 16, so the shifted frame still ends inside the buffer.
  std::vector<uint32_t> buffer(FrameComposer::kPixels + 16);
  for (const auto path : {FrameComposer::Path::kFastest, FrameComposer::Path::kPlain}) {
    // The offsets are multiples of 4, so the start remains a valid address for a 32-bit pixel
    // while being on a 32-byte boundary, one pixel past it or halfway to the next.
    for (const std::size_t offset_bytes : {0u, 4u, 16u}) {
      auto* start = reinterpret_cast<uint32_t*>(
          (reinterpret_cast<std::uintptr_t>(buffer.data()) + 31) / 32 * 32 + offset_bytes);
      FrameComposer(path).compose(s.machine, FrameComposer::Frame(start, FrameComposer::kPixels),
                                  {});
      EXPECT_EQ(wrongPixels(start), 0)
          << (path == FrameComposer::Path::kPlain ? "plain" : "fastest") << " path, frame "
          << offset_bytes << " bytes past a 32-byte boundary";
    }
  }
  EXPECT_EQ(wrongPixels(s.composeSources().data()), 0) << "colour sources";
  EXPECT_EQ(wrongPixels(s.composeSources({}, FrameComposer::Path::kPlain).data()), 0)
      << "colour sources, plain path";
}

// Random planes under random text in every mode: each way of composing gives the picture the
// fastest path gives.
TEST(FramePaths, EveryWayOfComposingGivesOnePicture) {
  struct Case {
    std::string name;
    bool colours16;
    bool display_on;
    int lines;
    // The first flag says whether blinking text is in its visible half, the second whether the
    // cursor is to be drawn.
    FrameComposer::Phase phase;
  };
  for (const Case& c : {Case{"16 colours, 25 lines", true, true, 25, {}},
                        Case{"8 colours, 20 lines", false, true, 20, {}},
                        Case{"16 colours, 20 lines, blinking off", true, true, 20, {false, false}},
                        Case{"display off, 25 lines", true, false, 25, {}}}) {
    Screen s;
    s.machine.out8(0x6A, c.colours16 ? 1 : 0);
    s.machine.out8(0xA2, c.display_on ? 0x0D : 0x0C);
    for (int i = 0; i < 16; ++i) {
      s.setPalette(i, static_cast<uint8_t>((i * 5) % 16), static_cast<uint8_t>(15 - i),
                   static_cast<uint8_t>(i));
    }
    // The first and the last case both get seed 25 * 7 + 1 = 176, so they share planes, text and
    // palette and differ only in whether the display is on.
    s.randomPlanes(static_cast<uint32_t>(c.lines) * 7 + (c.colours16 ? 1u : 0u));
    s.machine.textVram().setLineCount(c.lines);
    uint32_t seed = 99;
    const uint16_t kanji = platform::jisToTextWord(platform::sjisToJis(0x8A, 0xBF));  // 漢
    for (int cell = 0; cell < 2000; ++cell) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t bits = seed >> 8;
      // About one cell in four gets a half of the kanji, left or right by bit 0 without regard to
      // its neighbours, so halves without their partner are composed too. The rest get one-byte
      // codes 0x20 to 0xDF. The attribute comes from bits 12 to 19, which mixes hidden, blinking,
      // reversed and underlined cells.
      const uint16_t word =
          (bits & 0x300) == 0
              ? static_cast<uint16_t>(kanji | ((bits & 1) ? platform::kRightHalfBit : 0))
              : static_cast<uint16_t>(0x20 + bits % 0xC0);
      s.setCell(cell / 80, cell % 80, word, static_cast<uint8_t>(bits >> 12));
    }
    const auto ways = s.composeEachWay(c.phase);
    // This shows only that the ways agree. That the reference itself is right rests on the other
    // tests, which check composed pixels against colours worked out separately.
    for (std::size_t w = 1; w < ways.size(); ++w) {
      int differing = 0;
      for (std::size_t i = 0; i < ways[0].second.size(); ++i) {
        differing += ways[w].second[i] != ways[0].second[i];
      }
      EXPECT_EQ(differing, 0) << c.name << ": " << ways[w].first << " against " << ways[0].first;
    }
  }
}

TEST(FrameGraphics, TheDisplayPageIsShownNotTheAccessPage) {
  Screen s;
  clearText(s);
  s.machine.out8(0x6A, 1);
  s.machine.out8(0xA6, 1);
  // The plane is fetched after access has been switched to page 1, so the write lands there while
  // page 0 is still on display.
  auto blue_plane = s.machine.graphicsVram().accessPlane(0);
  // The high bit is the leftmost pixel, so 0x81 lights the first and last of the byte's eight, and
  // pixel 17 between them must stay black. Only plane 0 is set, giving index 1, which is expected
  // in the blue the palette holds before any write to it.
  blue_plane[80 * 7 + 2] = 0x81;  // row 7, pixels 16 and 23 of page 1
  EXPECT_EQ(Screen::at(s.compose(), 16, 7), 0x000000u) << "page 0 shown";
  s.machine.out8(0xA4, 1);
  const auto frame = s.compose();
  EXPECT_EQ(Screen::at(frame, 16, 7), 0x0000FFu);
  EXPECT_EQ(Screen::at(frame, 17, 7), 0x000000u);
  EXPECT_EQ(Screen::at(frame, 23, 7), 0x0000FFu);
}

TEST(FrameText, CellsAreDrawnByTheirAttributesInBothLineModes) {
  const uint32_t background = 0x0000FFu;  // graphics colour 1 in 8-colour mode
  struct Case {
    std::string name;
    int lines;
    uint8_t attribute;
    FrameComposer::Phase phase;
    bool glyph_shown;
    bool reverse;
    bool underline;
    uint32_t colour;
  };
  // The top three attribute bits are the colour: 0x80 green, 0x40 red, 0x20 blue, so 0xA1 is cyan
  // and 0xC5 yellow. Below them, 0x01 shows the cell, 0x02 makes it blink, 0x04 reverses it and
  // 0x08 underlines it.
  const std::vector<Case> cases = {
      {"white on 25 lines", 25, 0xE1, {}, true, false, false, 0xFFFFFFu},
      {"white on 20 lines", 20, 0xE1, {}, true, false, false, 0xFFFFFFu},
      {"red", 25, 0x41, {}, true, false, false, 0xFF0000u},
      {"cyan is blue and green", 20, 0xA1, {}, true, false, false, 0x00FFFFu},
      {"hidden", 20, 0xE0, {}, false, false, false, 0},
      {"blinking, on phase", 20, 0xE3, {true, false}, true, false, false, 0xFFFFFFu},
      {"blinking, off phase", 20, 0xE3, {false, false}, false, false, false, 0},
      {"reverse on 20 lines", 20, 0xC5, {}, true, true, false, 0xFFFF00u},
      {"reverse on 25 lines", 25, 0x45, {}, true, true, false, 0xFF0000u},
      {"underline", 25, 0xE9, {}, true, false, true, 0xFFFFFFu},
  };
  for (const Case& c : cases) {
    Screen s;
    clearText(s);
    // Graphics in colour 1 lie under the whole screen, so an unlit text pixel must let blue
    // through and not paint black. Neither the colour mode nor the display switch is written here;
    // the test relies on a new machine starting in 8 colours with the display on.
    s.fillGraphics(1);
    s.machine.textVram().setLineCount(c.lines);
    const int row = 3;
    const int column = 10;
    s.setCell(row, column, 'A', c.attribute);
    const auto glyph = s.machine.characterGenerator().halfWidth('A');
    // With an empty glyph the shown and the hidden cases would look the same and the comparison
    // would prove nothing.
    ASSERT_NE(glyph[8], 0) << "the font has an A";
    const auto frame = s.compose(c.phase);
    // Both modes fill the 400 pixel rows: 25 times 16 or 20 times 20. The glyph keeps its 16 rows,
    // so a 20-row cell has two empty rows above it and two below.
    const int height = c.lines == 20 ? 20 : 16;
    const int glyph_top = c.lines == 20 ? 2 : 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 8; ++x) {
        // r is the glyph row, and it runs from -2 to 17 in a 20-row cell; the range check comes
        // before the glyph is indexed. Rows outside the glyph count as unlit, so a reversed cell
        // is coloured there as well.
        const int r = y - glyph_top;
        bool bit = r >= 0 && r < 16 && (glyph[static_cast<std::size_t>(r)] & (0x80 >> x)) != 0;
        if (c.underline && r == 15)
          bit = true;
        uint32_t expected = background;
        if (c.glyph_shown && (c.reverse ? !bit : bit))
          expected = c.colour;
        ASSERT_EQ(Screen::at(frame, column * 8 + x, row * height + y), expected)
            << c.name << " at cell pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(FrameText, OnlyTheShownRowsAreDrawn) {
  Screen s;
  clearText(s);
  s.machine.textVram().setLineCount(20);
  // A reversed space is a solid block, and 0xE5 makes it white. On 20 lines the bottom pixel row,
  // 399, belongs to row 19 and stays black; on 25 lines the same cell begins at pixel row 320 and
  // must appear, which proves the block was there all along.
  s.setCell(20, 0, 0x20, 0xE5);  // a reverse cell on row 21, which a 20-line screen does not show
  const auto frame = s.compose();
  EXPECT_EQ(Screen::at(frame, 0, 399), 0x000000u);
  s.machine.textVram().setLineCount(25);
  EXPECT_EQ(Screen::at(s.compose(), 0, 20 * 16), 0xFFFFFFu);
}

TEST(FrameText, ADoubleWidthCharacterSpansTwoCells) {
  Screen s;
  clearText(s);
  const uint16_t jis = platform::sjisToJis(0x8A, 0xBF);  // 漢
  const uint16_t word = platform::jisToTextWord(jis);
  s.setCell(0, 4, word, 0xE1);
  s.setCell(0, 5, static_cast<uint16_t>(word | platform::kRightHalfBit), 0xE1);
  const auto glyph = s.machine.characterGenerator().fullWidth(jis);
  const auto frame = s.compose();
  int lit = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      // The glyph has two bytes per row, left half first: pixel (9, 3) is bit 0x40 of byte 7. On
      // screen the character starts at pixel 32, the left edge of column 4.
      const bool bit = (glyph[static_cast<std::size_t>(2 * y + x / 8)] & (0x80 >> (x % 8))) != 0;
      lit += bit ? 1 : 0;
      ASSERT_EQ(Screen::at(frame, 32 + x, y), bit ? 0xFFFFFFu : 0u) << x << ", " << y;
    }
  }
  EXPECT_GT(lit, 20) << "the font has the kanji";
}

TEST(FrameText, TheCursorIsInvertedOnTheGlyphRowsOnlyWhenAskedAndShown) {
  Screen s;
  clearText(s);
  s.machine.textVram().setLineCount(20);
  // The offset is in bytes, two per cell, so row 2, column 7 is 334.
  s.machine.textVram().setCursorOffset((2 * 80 + 7) * 2);
  s.machine.textVram().setCursorVisible(true);
  EXPECT_EQ(Screen::at(s.compose({true, false}), 7 * 8, 2 * 20 + 2), 0u) << "not asked";
  const auto frame = s.compose({true, true});
  // The row starts at pixel row 40, and its glyph rows are 42 to 57. The two white checks take
  // opposite corners of that block, and the black ones the row just above and the cell to the
  // right.
  EXPECT_EQ(Screen::at(frame, 7 * 8, 2 * 20 + 2), 0xFFFFFFu);
  EXPECT_EQ(Screen::at(frame, 7 * 8 + 7, 2 * 20 + 17), 0xFFFFFFu);
  EXPECT_EQ(Screen::at(frame, 7 * 8, 2 * 20 + 1), 0u) << "above the glyph rows";
  EXPECT_EQ(Screen::at(frame, 8 * 8, 2 * 20 + 2), 0u) << "the next cell";
  s.machine.textVram().setCursorVisible(false);
  EXPECT_EQ(Screen::at(s.compose({true, true}), 7 * 8, 2 * 20 + 2), 0u) << "hidden";
}

}  // namespace
}  // namespace yomitas::host
