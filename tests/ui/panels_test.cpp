// The toolkit's panel routines on the screen the package initialisation lays out: frames and
// clearing in the side panel on both pages, the title boxes, the guide line and graphic text,
// with the graphics and text state each gives back.
#include "ui/panels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/screen_rig.h"

namespace yomitas::ui {
namespace {

using plot::testing::ScreenRig;

std::vector<uint8_t> bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// The panels member is built before the constructor's body runs, so the package is initialised
// only after Panels has been given its references.
struct PanelRig : ScreenRig {
  PanelRig() { plot.plInit(4, 1); }

  // The colour ends up in bits 5 to 7 of the attribute, with bit 0 for visible: colour 2 reads
  // back as 0x41 and the default 7 as 0xE1.
  void print(int row, int column, const std::string& text, int colour = 7) {
    const auto b = bytes(text);
    console.txtPrint(row, column, b, colour, 0);
  }
  // A filled box on both pages, then page 1 shown and accessed and the graph area as view port.
  void fillBothPages(int x1, int x2, int y1, int y2, int colour) {
    // Pages count from 1 in grScreen but from 0 in pixel(), displayPage() and accessPage().
    for (const int page : {1, 2}) {
      graphics.grScreen(page, 1);
      // Without the full view port the fill would be clipped at x 486, short of the side panel.
      graphics.grView(0, 639, 0, 399);
      graphics.grColor(colour);
      graphics.grBoxFill(x1, x2, y1, y2);
    }
    graphics.grScreen(1, 1);
    // The tests compare the view port after a call with this one, so it has to be set again once
    // the boxes are filled.
    graphics.grView(0, 486, 39, 379);
  }
  std::array<int32_t, 4> window() const {
    int32_t top = 0, bottom = 0, left = 0, right = 0;
    console.txtGetWindow(top, bottom, left, right);
    return {top, bottom, left, right};
  }
  std::array<int32_t, 2> where() const {
    int32_t x = 0, y = 0;
    graphics.grWhere(x, y);
    return {x, y};
  }

  Panels panels{plot, console, graphics};
};

// The same area as grView(0, 486, 39, 379), but with y counted from the top of the 400 rows: 399 -
// 379 = 20 and 399 - 39 = 360.
constexpr graphics::ViewPort kGraphAreaPort{0, 20, 486, 360};

// GoogleTest makes a new fixture for each test, so every test starts with its own freshly
// initialised machine.
class PanelsTest : public ::testing::Test {
 protected:
  std::unique_ptr<PanelRig> rig_ = std::make_unique<PanelRig>();
};

// With 20 text lines on 400 pixel rows, text row r covers y 400 - 20r to 419 - 20r. Rows 3 to 6
// are thus y 280 to 359, and the frame lies two pixels outside them, at 278 and 361.
TEST_F(PanelsTest, PanelFrameModesDrawOrClearRowsThreeToSixOnBothPages) {
  struct Case {
    std::string name;
    int32_t mode;
    int inside;     // the framed area after the call (it was filled with 5 for mode 0)
    int separator;  // y 340, the lowest pixel row of text row 3
    int outline;
    bool text_cleared;
  };
  const Case cases[] = {
      {"mode 1 frames", 1, 0, 0, 15, false},
      {"mode -1 frames with a separator", -1, 0, 15, 15, false},
      {"mode 0 clears the area and its text", 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<PanelRig>();
    // The colour expected just outside the frame. For mode 0 the surroundings are filled too, so
    // clearing one pixel too far would show as 0 where 5 should be.
    const int before = c.mode == 0 ? 5 : 0;
    if (c.mode == 0) {
      rig->fillBothPages(480, 639, 260, 379, 5);
    }
    // Rows 2 and 7 lie just outside the rows passed to the call and have to keep their text in
    // every mode.
    for (int row = 2; row <= 7; ++row) {
      rig->print(row, 63, "XXXXXXXXXXXXXXXXXX", 2);
    }
    // A window and a graphics position unlike the initial ones, so that the checks after the call
    // can tell a restored state from a reset one.
    rig->console.txtSetWindow(5, 10, 2, 30);
    rig->graphics.grMove(123, 45);

    rig->panels.uiPanelFrame(3, 6, c.mode);

    for (const int page : {0, 1}) {
      for (int x = 489; x <= 636; ++x) {
        // ASSERT ends the whole test at the first wrong pixel, which avoids thousands of messages
        // but also skips the remaining cases.
        ASSERT_EQ(rig->pixel(page, x, 278), c.outline) << c.name << " page " << page << " x " << x;
        ASSERT_EQ(rig->pixel(page, x, 361), c.outline) << c.name << " page " << page << " x " << x;
        // The end points are left out because at y 340 the side lines cross: they are 15 in mode 1
        // as well, where the separator is absent.
        if (x > 489 && x < 636) {
          ASSERT_EQ(rig->pixel(page, x, 340), c.separator) << c.name << " page " << page;
        }
        ASSERT_EQ(rig->pixel(page, x, 277), before) << c.name << " page " << page << " x " << x;
        ASSERT_EQ(rig->pixel(page, x, 362), before) << c.name << " page " << page << " x " << x;
      }
      for (int y = 278; y <= 361; ++y) {
        ASSERT_EQ(rig->pixel(page, 489, y), c.outline) << c.name << " page " << page << " y " << y;
        ASSERT_EQ(rig->pixel(page, 636, y), c.outline) << c.name << " page " << page << " y " << y;
        ASSERT_EQ(rig->pixel(page, 488, y), before) << c.name << " page " << page << " y " << y;
        ASSERT_EQ(rig->pixel(page, 637, y), before) << c.name << " page " << page << " y " << y;
      }
      EXPECT_EQ(rig->pixel(page, 550, 300), c.inside) << c.name;
    }
    for (int row = 2; row <= 7; ++row) {
      const bool cleared = c.text_cleared && row >= 3 && row <= 6;
      // The text is blanked through column 80, although the frame's right side at x 636 stops
      // short of the screen edge.
      for (int column = 63; column <= 80; ++column) {
        EXPECT_EQ(rig->charAt(row, column), cleared ? 0x20 : 'X') << c.name << " row " << row;
        EXPECT_EQ(rig->attrAt(row, column), cleared ? 0xE1 : 0x41) << c.name << " row " << row;
      }
    }
    // What it found comes back; page 1 stays shown and accessed.
    EXPECT_EQ(rig->window(), (std::array<int32_t, 4>{5, 10, 2, 30})) << c.name;
    EXPECT_EQ(rig->where(), (std::array<int32_t, 2>{123, 45})) << c.name;
    // The drawing colour is not given back: in mode 0 it was 5 before the call and is 15 after it.
    EXPECT_EQ(rig->graphics.colour(), 15) << c.name;
    EXPECT_EQ(rig->graphics.lineStyle(), 0xFFFF) << c.name;
    EXPECT_EQ(rig->driver.viewPort(), kGraphAreaPort) << c.name;
    EXPECT_EQ(rig->machine.graphicsVram().displayPage(), 0) << c.name;
    EXPECT_EQ(rig->machine.graphicsVram().accessPage(), 0) << c.name;
  }
}

// Every side has a guard that must survive: text in column 62 and in rows 1, 19 and 20, and colour
// 5 in the pixels next to the cleared area.
TEST_F(PanelsTest, ClearPanelClearsTheSidePanelOnBothPagesAndRowsTwoToEighteen) {
  // Wider than the panel on all four sides, so both the cleared area and its edges can be seen.
  rig_->fillBothPages(470, 639, 30, 390, 5);
  for (int row = 1; row <= 20; ++row) {
    rig_->print(row, 62, "YXXXXXXXXXXXXXXXXXX");
  }
  rig_->graphics.grMove(300, 200);

  rig_->panels.uiClearPanel();

  for (const int page : {0, 1}) {
    for (int y = 39; y <= 379; ++y) {
      for (int x = 489; x <= 636; ++x) {
        ASSERT_EQ(rig_->pixel(page, x, y), 0) << "page " << page << " x " << x << " y " << y;
      }
      // The pixels stop at x 489 and 636, while the text is cleared through column 80, which ends
      // at x 639. The two extents differ and are checked apart.
      ASSERT_EQ(rig_->pixel(page, 488, y), 5) << "page " << page << " y " << y;
      ASSERT_EQ(rig_->pixel(page, 637, y), 5) << "page " << page << " y " << y;
    }
    EXPECT_EQ(rig_->pixel(page, 500, 38), 5);
    EXPECT_EQ(rig_->pixel(page, 500, 380), 5);
  }
  for (int row = 1; row <= 20; ++row) {
    const bool cleared = row >= 2 && row <= 18;
    EXPECT_EQ(rig_->charAt(row, 62), 'Y') << "row " << row;
    for (int column = 63; column <= 80; ++column) {
      EXPECT_EQ(rig_->charAt(row, column), cleared ? 0x20 : 'X') << "row " << row;
    }
  }
  EXPECT_EQ(rig_->where(), (std::array<int32_t, 2>{300, 200}));
  EXPECT_EQ(rig_->driver.viewPort(), kGraphAreaPort);
}

// Text and graphics of a title have different widths. Reversed cells of uiTitle run from column 2
// to 15, but the black ground is x 8 to 111, which ends with column 14; the one under the panel
// title ends at x 628, inside column 79.
TEST_F(PanelsTest, TitleBoxesCutTheTextAndBlankTheirBoxOnABlackGround) {
  struct Case {
    std::string name;
    bool panel;  // uiPanelTitle, else uiTitle
    std::string text;
    int first_column;
    // For uiTitle the box begins one column before the text, so 14 columns hold one blank and 13
    // bytes.
    int box_columns;                // blanked and reversed from first_column - (panel ? 0 : 1)
    std::string want;               // from first_column
    int black_x1, black_x2;         // the black box, y 381..398
    int stripe_left, stripe_right;  // the nearest white stripes beside it
  };
  const Case cases[] = {
      {"title shows 13 of 20 bytes", false, "ABCDEFGHIJKLMNOPQRST", 3, 14, "ABCDEFGHIJKLM", 8, 111,
       6, 112},
      {"title of 5 bytes and 8 blanks", false, "ABCDE        ", 3, 14, "ABCDE        ", 8, 111, 6,
       112},
      {"panel title shows 17 of 20 bytes", true, "ABCDEFGHIJKLMNOPQRST", 63, 17,
       "ABCDEFGHIJKLMNOPQ", 496, 628, 494, 630},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<PanelRig>();
    const int box_first = c.panel ? c.first_column : c.first_column - 1;
    const int box_last = box_first + c.box_columns - 1;
    // A sentinel directly behind the box, in colour 2, shows that neither the text cut at the
    // box's end nor the reverse attribute runs on.
    rig->print(1, box_last + 1, "Z", 2);
    const auto text = bytes(c.text);
    if (c.panel) {
      rig->panels.uiPanelTitle(text, 7, 2);
    } else {
      rig->panels.uiTitle(text, 7, 2);
    }
    for (int column = box_first; column <= box_last; ++column) {
      // For uiTitle k starts at -1 in column 2, where the leading blank is expected; the range
      // check keeps it from indexing the string.
      const int k = column - c.first_column;
      const int want = k >= 0 && k < static_cast<int>(c.want.size()) ? c.want[k] : ' ';
      EXPECT_EQ(rig->charAt(1, column), want) << c.name << " column " << column;
      // 0xE5 is colour 7 in the upper three bits, plus reverse and visible. Blank cells must carry
      // it too, or the box would have gaps.
      EXPECT_EQ(rig->attrAt(1, column), 0xE5) << c.name << " column " << column;
    }
    EXPECT_EQ(rig->charAt(1, box_last + 1), 'Z') << c.name;
    EXPECT_EQ(rig->attrAt(1, box_last + 1), 0x41) << c.name;
    // The box lies on the striped header band: black inside, stripes around it.
    for (const int page : {0, 1}) {
      for (int y = 381; y <= 398; ++y) {
        for (int x = c.black_x1; x <= c.black_x2; ++x) {
          ASSERT_EQ(rig->pixel(page, x, y), 0) << c.name << " page " << page << " x " << x;
        }
      }
      EXPECT_EQ(rig->pixel(page, c.stripe_left, 390), 15) << c.name;
      EXPECT_EQ(rig->pixel(page, c.stripe_right, 390), 15) << c.name;
      // Text row 1 covers y 380 to 399, so the band stays visible as one pixel row below and one
      // above the black ground.
      EXPECT_EQ(rig->pixel(page, c.black_x1, 380), 15) << c.name;
      EXPECT_EQ(rig->pixel(page, c.black_x1, 399), 15) << c.name;
    }
    // Black remains the drawing colour after a title, so a caller that draws next has to set its
    // own.
    EXPECT_EQ(rig->graphics.colour(), 0) << c.name;
    EXPECT_EQ(rig->driver.viewPort(), kGraphAreaPort) << c.name;
  }
}

TEST_F(PanelsTest, ClearLineBlanksRowTwentyAndKeepsTheWindow) {
  // Row 19 guards against clearing one line too many. Row 20 is written in colour 2, so that the
  // attribute check sees a change to 0xE1 and not merely new characters.
  rig_->print(19, 1, std::string(80, 'R'));
  rig_->print(20, 1, std::string(80, 'Q'), 2);
  // This window excludes row 20 and most columns, yet the full 80 columns of that row have to be
  // cleared.
  rig_->console.txtSetWindow(3, 10, 5, 40);

  rig_->panels.uiClearLine(2);

  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(rig_->charAt(20, column), 0x20) << column;
    EXPECT_EQ(rig_->attrAt(20, column), 0xE1) << column;
    EXPECT_EQ(rig_->charAt(19, column), 'R') << column;
  }
  EXPECT_EQ(rig_->window(), (std::array<int32_t, 4>{3, 10, 5, 40}));
  // The cursor is expected in the window's top left cell, not where it stood before. Offsets count
  // two bytes a cell: row 3, column 5 gives (160 + 4) * 2 = 328.
  EXPECT_EQ(rig_->machine.textVram().cursorOffset(), ((3 - 1) * 80 + (5 - 1)) * 2);
}

// The current position is the text's lower left corner, whereas grKanji takes the top: for kind 1
// at y 50 that is 50 + 8 = 58, for kinds 2 and 3 it is y + 16.
TEST_F(PanelsTest, GraphTextPlacesEachCharacterByItsTopLeftCornerAndEndsAfterTheText) {
  struct Glyph {
    int32_t x;
    int32_t top;
    std::string bytes;
  };
  struct Case {
    std::string name;
    int32_t kind;
    std::string text;
    int32_t step;
    int32_t x, y;
    std::vector<Glyph> want;
    // Start plus step times the characters drawn. Trailing blanks do not count: "AB  " from x 300
    // ends at 300 + 2 * 8 = 316. In kind 3 the four bytes are two characters, giving 200 + 2 * 16
    // = 232.
    int32_t end_x;
  };
  const Case cases[] = {
      {"kind 1, 3 bytes, step 8",
       1,
       "ABC",
       8,
       100,
       50,
       {{100, 58, "A"}, {108, 58, "B"}, {116, 58, "C"}},
       124},
      {"kind 2 is 16 high", 2, "AB  ", 8, 300, 200, {{300, 216, "A"}, {308, 216, "B"}}, 316},
      {"kind 3 takes two bytes a character",
       3,
       "\x83\x88\x83\x7e",
       16,
       200,
       100,
       {{200, 116, "\x83\x88"}, {216, 116, "\x83\x7e"}},
       232},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<PanelRig>();
    auto reference = std::make_unique<PanelRig>();
    rig->graphics.grMove(c.x, c.y);
    // A colour other than the expected 15, to show that uiGraphText draws in its own colour and
    // leaves that one set.
    rig->graphics.grColor(3);
    rig->panels.uiGraphText(c.kind, bytes(c.text), c.step);

    reference->graphics.grColor(15);
    for (const Glyph& glyph : c.want) {
      reference->graphics.grKanji(glyph.x, glyph.top, bytes(glyph.bytes), c.kind, 4);
    }
    // Comparing the complete planes of the first page also catches stray pixels away from the
    // text. It works because both rigs went through the same initialisation.
    for (int plane = 0; plane < 4; ++plane) {
      EXPECT_EQ(rig->machine.graphicsVram().plane(0, plane),
                reference->machine.graphicsVram().plane(0, plane))
          << c.name << " plane " << plane;
    }
    // Two screens without any text would be equal as well, so at least one white pixel has to be
    // found where the glyphs belong.
    int drawn = 0;
    for (int x = c.x; x < c.end_x; ++x) {
      for (int y = c.y; y <= c.want.front().top; ++y) {
        drawn += rig->pixel(0, x, y) == 15;
      }
    }
    EXPECT_GT(drawn, 0) << c.name;
    EXPECT_EQ(rig->where(), (std::array<int32_t, 2>{c.end_x, c.y})) << c.name;
    EXPECT_EQ(rig->graphics.colour(), 15) << c.name;
  }
}

TEST_F(PanelsTest, RoutinesInitialiseThePackageWhenTheProgramHasNot) {
  // A plain ScreenRig is used because PanelRig would already have called plInit in its
  // constructor.
  const auto fresh = std::make_unique<ScreenRig>();
  Panels panels{fresh->plot, fresh->console, fresh->graphics};
  // Without this precondition the checks below could pass on a package that was initialised before
  // the call.
  ASSERT_EQ(fresh->plot.plotState().device, 0);
  panels.uiGraphText(1, bytes("A"), 8);
  EXPECT_EQ(fresh->plot.plotState().device, 1);
  EXPECT_EQ(fresh->plot.plotState().layoutMode, 3);
  EXPECT_EQ(fresh->plot.textLayout().panelColour, 4);
  EXPECT_EQ(fresh->machine.textVram().lineCount(), 20);
}

}  // namespace
}  // namespace yomitas::ui
