// Text output against the text VRAM words: writes at the cursor with the automatic line end and
// the 80th-column rules, double-width characters kept in one row, window scrolling, positioned
// texts, raw codes, clearing, attribute boxes, scrolling and the output devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_rig.h"

namespace yomitas::console {
namespace {

using testing::bytesOf;
using testing::ConsoleRig;

// "あ" in Shift-JIS and its two cell words (JIS 2422h).
constexpr std::string_view kHiraganaA = "\x82\xA0";
// A cell word keeps the first JIS byte less 20h in its low byte and the second in its high byte,
// so 24h and 22h give 04h and 22h, the word 2204h.
constexpr uint16_t kHiraganaALeft = 0x2204;
// The right half is the left word with bit 15 set: 2204h | 8000h = A204h.
constexpr uint16_t kHiraganaARight = 0xA204;

// The cursor is worked out in two steps. A last character in column 79 or 80 already ends the
// line, then the mode acts on the position reached. For 80 characters in mode 2 the full row moves
// the cursor from row 5 to 6, and the mode moves it on to row 7.
TEST(TxtWrite, CursorAfterTheTextFollowsModeAndTheEightiethColumnRule) {
  struct Case {
    std::string name;
    int start_column;
    int length;
    int32_t mode;
    int row;  // expected cursor, counted from 1
    int column;
  };
  const std::vector<Case> cases = {
      {"80 characters fill the row, one line end", 1, 80, 0, 6, 1},
      {"last character in the 79th column ends the line", 1, 79, 0, 6, 1},
      {"last character in the 78th column does not", 1, 78, 0, 5, 79},
      {"a short text stays in the row", 11, 5, 0, 5, 16},
      {"mode 1 goes to column 1 outside the window", 30, 5, 1, 5, 1},
      {"mode 2 starts the next row at column 1", 30, 5, 2, 6, 1},
      {"mode 2 after a full row ends the line twice", 1, 80, 2, 7, 1},
      {"mode 1 after a full row stays on the next row", 1, 80, 1, 6, 1},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    // The window covers columns 20 to 60, but the texts start left of it or run past its right
    // edge. The expected cursors show that its columns neither wrap a text nor decide where a new
    // line starts.
    rig.console.txtSetWindow(2, 20, 20, 60);
    rig.console.txtLocate(5, c.start_column);
    const std::vector<uint8_t> text(static_cast<std::size_t>(c.length), 'Q');
    rig.console.txtWrite(text, c.mode);
    EXPECT_EQ(rig.cursorRow(), c.row) << c.name;
    EXPECT_EQ(rig.cursorColumn(), c.column) << c.name;
    // The last cell is start + length - 1, for example 11 + 5 - 1 = 15. It is looked up in row 5
    // even where the cursor has moved on, so a line end that came too early would fail here.
    EXPECT_EQ(rig.charAt(5, c.start_column + c.length - 1), 'Q') << c.name;
    // E1h is colour 7 in bits 5 to 7 (7 x 20h = E0h) plus bit 0, which makes the cell visible.
    EXPECT_EQ(rig.attrAt(5, c.start_column), 0xE1) << c.name;
  }
}

TEST(TxtWrite, EightyCharactersOnTheWindowBottomScrollTheWindow) {
  ConsoleRig rig;
  // Each filled row has its own letter, 'a' for row 1 up to 'y' for row 25, so a letter read back
  // later tells which row it came from.
  rig.fillRows(1, 25);
  rig.console.txtSetWindow(3, 10, 1, 80);
  // Row 10 is the window's bottom row, so the line end after column 80 cannot move down. The
  // window scrolls instead: the text ends up in row 9 and the cursor stays on row 10. A second
  // scroll would put 'e' in row 3 instead of 'd'.
  rig.console.txtLocate(10, 1);
  rig.console.txtWrite(std::vector<uint8_t>(80, 'Q'), 0);
  EXPECT_EQ(rig.cursorRow(), 10);
  EXPECT_EQ(rig.cursorColumn(), 1);
  EXPECT_EQ(rig.charAt(9, 1), 'Q');
  EXPECT_EQ(rig.charAt(9, 80), 'Q');
  EXPECT_EQ(rig.charAt(10, 40), 0x20);
  EXPECT_EQ(rig.charAt(3, 1), 'd');   // row 4 moved up into the window's top row
  EXPECT_EQ(rig.charAt(2, 1), 'b');   // above the window: untouched
  EXPECT_EQ(rig.charAt(11, 1), 'k');  // below it too
}

TEST(TxtWrite, DoubleWidthCharacterIsNeverSplitAcrossRows) {
  struct Case {
    std::string name;
    int start_column;
    int left_row, left_column;  // where the left half lands
    int cursor_row, cursor_column;
    bool column80_kept;
  };
  const std::vector<Case> cases = {
      {"at column 80 it moves to columns 1-2 of the next row", 80, 6, 1, 6, 3, true},
      {"at column 79 it fills 79-80 and ends the line", 79, 5, 79, 6, 1, false},
      {"at column 1", 1, 5, 1, 5, 3, false},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.fillRows(5, 6);
    rig.console.txtLocate(5, c.start_column);
    rig.console.txtWrite(bytesOf(kHiraganaA), 0);
    EXPECT_EQ(rig.charAt(c.left_row, c.left_column), kHiraganaALeft) << c.name;
    EXPECT_EQ(rig.charAt(c.left_row, c.left_column + 1), kHiraganaARight) << c.name;
    EXPECT_EQ(rig.cursorRow(), c.cursor_row) << c.name;
    EXPECT_EQ(rig.cursorColumn(), c.cursor_column) << c.name;
    // When the character moves on to the next row, the cell it could not use must keep both its
    // letter and its attribute; it is not blanked.
    if (c.column80_kept) {
      EXPECT_EQ(rig.charAt(5, 80), 'e') << c.name;
      EXPECT_EQ(rig.attrAt(5, 80), 0x41) << c.name;
    }
  }
}

TEST(TxtWrite, LineEndOnTheBottomRowScrollsOnlyTheWindowColumns) {
  ConsoleRig rig;
  rig.fillRows(1, 8);
  rig.console.txtSetColor(1, 0);  // blue text, apart from the filled cells and the blank row
  rig.console.txtSetWindow(3, 6, 11, 20);
  rig.console.txtLocate(6, 15);
  rig.console.txtWrite(bytesOf("Z"), 2);
  for (int column = 1; column <= 80; ++column) {
    // Inside columns 11 to 20, rows 3 to 5 now show the letter of the row below; outside them
    // nothing moves. Row 3 reads 'd' inside and 'c' outside.
    const bool inside = column >= 11 && column <= 20;
    for (int row = 3; row <= 5; ++row) {
      if (row == 5 && column == 15) {
        continue;  // the written character, checked below
      }
      EXPECT_EQ(rig.charAt(row, column), 'a' + (inside ? row : row - 1))
          << "row " << row << " column " << column;
    }
    EXPECT_EQ(rig.charAt(6, column), inside ? 0x20 : 'f') << "column " << column;
    // The uncovered row gets the plain white attribute E1h, not the blue 21h that is current at
    // that moment.
    EXPECT_EQ(rig.attrAt(6, column), inside ? 0xE1 : 0x41) << "column " << column;
    EXPECT_EQ(rig.charAt(2, column), 'b') << "column " << column;
    EXPECT_EQ(rig.charAt(7, column), 'g') << "column " << column;
  }
  EXPECT_EQ(rig.charAt(5, 15), 'Z');  // the written row moved up with the rest
  EXPECT_EQ(rig.attrAt(5, 15), 0x21);
  EXPECT_EQ(rig.cursorRow(), 6);
  // The line end goes to screen column 1 although the window starts at column 11.
  EXPECT_EQ(rig.cursorColumn(), 1);
}

TEST(TxtWrite, EveryNonLeadByteIsOneCellAndALeadAtTheEndStaysInsideTheText) {
  ConsoleRig rig;
  // Control codes and NUL are characters; a lead byte that ends the text has no trail byte in
  // it, so the byte after the view must not be read.
  const std::vector<uint8_t> buffer = {0x00, 0x0D, 0x1E, 0xDF, 0x82, 0xA0};
  // The view stops after 82h, while A0h still follows in the buffer. Reading past the end would
  // join the two into a double-width character over columns 5 and 6; instead 82h takes one cell
  // and the cursor stops at column 6.
  rig.console.txtWrite(std::span(buffer).first(5), 0);
  const std::vector<uint16_t> expected = {0x0000, 0x000D, 0x001E, 0x00DF, 0x0082, 0x0020};
  for (int column = 1; column <= 6; ++column) {
    EXPECT_EQ(rig.charAt(1, column), expected[static_cast<std::size_t>(column - 1)])
        << "column " << column;
  }
  EXPECT_EQ(rig.cursorColumn(), 6);
}

TEST(TxtPrint, WrapsIntoColumnOneOfTheSameRowWithoutScrolling) {
  ConsoleRig rig;
  rig.fillRows(19, 20);
  rig.console.txtSetWindow(1, 20, 1, 80);
  // Six of the ten characters fit in columns 75 to 80, and the other four go on at column 1 of row
  // 20. Since row 20 is also the window's bottom, a normal line end would scroll and lift the 's'
  // of row 19 away.
  rig.console.txtPrint(20, 75, bytesOf("ABCDEFGHIJ"), 2, 4);
  const std::string row_ends = "ABCDEF";
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rig.charAt(20, 75 + i), row_ends[static_cast<std::size_t>(i)]);
    EXPECT_EQ(rig.attrAt(20, 75 + i), 0x49);  // red, underline, visible
  }
  EXPECT_EQ(rig.charAt(20, 1), 'G');
  EXPECT_EQ(rig.charAt(20, 4), 'J');
  EXPECT_EQ(rig.charAt(20, 5), 't');
  EXPECT_EQ(rig.charAt(19, 1), 's');  // nothing scrolled
  EXPECT_EQ(rig.cursorRow(), 20);
  EXPECT_EQ(rig.cursorColumn(), 5);
}

TEST(TxtPrint, LeavesTheCurrentAttributeAndWrappingAsTheyWere) {
  ConsoleRig rig;
  // This first character fills columns 79 and 80. The second one does not fit at column 80 and
  // moves to column 1, so the right half found at column 80 further down is still the first one's.
  rig.console.txtPrint(3, 79, bytesOf(kHiraganaA), 6, 2);
  rig.console.txtPrint(3, 80, bytesOf(kHiraganaA), 6, 2);  // moves to column 1 of row 3
  EXPECT_EQ(rig.charAt(3, 1), kHiraganaALeft);
  EXPECT_EQ(rig.attrAt(3, 2), 0xC5);  // yellow, reverse, visible
  EXPECT_EQ(rig.charAt(3, 80), kHiraganaARight);
  rig.console.txtLocate(3, 80);
  rig.console.txtWrite(bytesOf("XY"), 0);
  // White E1h here, after two texts in yellow reverse, shows that the colour and effect given to
  // txtPrint do not reach txtWrite.
  EXPECT_EQ(rig.attrAt(3, 80), 0xE1);
  EXPECT_EQ(rig.charAt(4, 1), 'Y');  // txtWrite wraps to the next row again
}

TEST(TxtPrint, KeepsTheVisibilityTheLastAttributeBoxLeft) {
  ConsoleRig rig;
  // A hidden box leaves bit 0 clear in the positioned attribute, so the next positioned text is
  // invisible too; the program always sets a visible box afterwards. Kept as it was.
  rig.console.txtAttrBox(1, 1, 1, 1, 0, 0, 0, 1, 7);
  rig.console.txtPrint(2, 1, bytesOf("A"), 7, 0);
  EXPECT_EQ(rig.attrAt(2, 1), 0xE0);
  // A box with hidden 0 sets bit 0 again, so the same txtPrint call now gives E1h instead of E0h.
  rig.console.txtAttrBox(1, 1, 1, 1, 0, 0, 0, 0, 7);
  rig.console.txtPrint(2, 1, bytesOf("A"), 7, 0);
  EXPECT_EQ(rig.attrAt(2, 1), 0xE1);
}

// The expected bytes are put together from single bits: visible 01h, blink 02h, reverse 04h,
// underline 08h, and the colour from bit 5 up. Green with all effects is 4 x 20h + 0Fh = 8Fh.
// Colour 9 loses its top bit in the byte: 9 x 20h = 120h leaves 20h, and with the visible bit 21h.
TEST(TxtAttrBox, SetsTheAttributeOfEveryCellAndNoCharacter) {
  struct Case {
    std::string name;
    int32_t underline, reverse, blink, hidden, colour;
    uint16_t attribute;
  };
  const std::vector<Case> cases = {
      {"plain white", 0, 0, 0, 0, 7, 0xE1},
      {"reverse white", 0, 1, 0, 0, 7, 0xE5},
      {"all effects in green", 1, 1, 1, 0, 4, 0x8F},
      {"hidden and reverse is invisible", 0, 1, 0, 1, 7, 0xE4},
      {"hidden other than 1 stays visible", 0, 0, 0, 2, 7, 0xE1},
      {"non-zero flags count as set", 5, -1, 9, 0, 0, 0x0F},
      {"colour 9 is colour 1", 0, 0, 0, 0, 9, 0x21},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.fillRows(2, 6);
    rig.console.txtAttrBox(3, 5, 10, 12, c.underline, c.reverse, c.blink, c.hidden, c.colour);
    for (int row = 2; row <= 6; ++row) {
      for (int column = 9; column <= 13; ++column) {
        // The loops go one cell beyond the box on each side, so a box that is one row or column
        // too large fails too.
        const bool inside = row >= 3 && row <= 5 && column >= 10 && column <= 12;
        EXPECT_EQ(rig.attrAt(row, column), inside ? c.attribute : 0x41)
            << c.name << " row " << row << " column " << column;
        EXPECT_EQ(rig.charAt(row, column), 'a' + row - 1) << c.name;
      }
    }
  }
}

TEST(TxtPutCode, PutsTheWordUnchangedAndLeavesTheHardwareCursor) {
  ConsoleRig rig;
  rig.console.txtLocate(1, 1);
  rig.console.txtAttrBox(1, 1, 1, 1, 1, 1, 1, 0, 7);  // effects do not carry into the code
  rig.console.txtPutCode(20, 62, 0x1E, 6);
  // 891Fh is stored as the cell word itself, without the conversion that txtWrite and txtPrint
  // make from Shift-JIS.
  rig.console.txtPutCode(20, 66, 0x891F, 2);
  EXPECT_EQ(rig.charAt(20, 62), 0x001E);
  EXPECT_EQ(rig.attrAt(20, 62), 0xC1);
  EXPECT_EQ(rig.charAt(20, 66), 0x891F);
  EXPECT_EQ(rig.attrAt(20, 66), 0x41);
  EXPECT_EQ(rig.cursorRow(), 1);
  EXPECT_EQ(rig.cursorColumn(), 1);
  EXPECT_EQ(rig.console.state().cursor_column, 66);  // the next column, counted from 0
}

TEST(TxtPutCode, InTheLastColumnEndsTheLineAndScrolls) {
  ConsoleRig rig;
  rig.fillRows(1, 20);
  rig.console.txtSetWindow(1, 20, 1, 80);
  // Column 80 of the window's bottom row is the edge case: the code is written first, then the
  // line end scrolls it up to row 19 and leaves a blank in row 20.
  rig.console.txtPutCode(20, 80, 0x1F, 7);
  EXPECT_EQ(rig.charAt(19, 80), 0x1F);
  EXPECT_EQ(rig.charAt(20, 80), 0x20);
  // The state counts from 0, so 19 and 0 mean row 20, column 1.
  EXPECT_EQ(rig.console.state().cursor_row, 19);
  EXPECT_EQ(rig.console.state().cursor_column, 0);
}

TEST(TxtControl, CodeFourClearsTheWindowAndHomesTheCursorOthersDoNothing) {
  for (const int32_t code : {4, 0, 3, 5, 11, 12, 255, -1}) {
    ConsoleRig rig;
    rig.fillRows(1, 25);
    rig.console.txtSetWindow(3, 5, 10, 20);
    rig.console.txtLocate(4, 15);
    // Both planes are taken before the call, so that for the other codes the whole screen can be
    // compared and not just the window.
    const auto chars = rig.machine.textVram().characterPlane();
    const auto attrs = rig.machine.textVram().attributePlane();
    rig.console.txtControl(code);
    if (code != 4) {
      EXPECT_EQ(rig.machine.textVram().characterPlane(), chars) << "code " << code;
      EXPECT_EQ(rig.machine.textVram().attributePlane(), attrs) << "code " << code;
      EXPECT_EQ(rig.cursorRow(), 4) << "code " << code;
      EXPECT_EQ(rig.cursorColumn(), 15) << "code " << code;
      continue;
    }
    for (int row = 2; row <= 6; ++row) {
      for (int column = 9; column <= 21; ++column) {
        const bool inside = row >= 3 && row <= 5 && column >= 10 && column <= 20;
        EXPECT_EQ(rig.charAt(row, column), inside ? 0x20 : 'a' + row - 1);
        EXPECT_EQ(rig.attrAt(row, column), inside ? 0xE1 : 0x41);
      }
    }
    // Home is the window's own top left cell, row 3 and column 10, unlike a line end, which goes
    // to screen column 1.
    EXPECT_EQ(rig.cursorRow(), 3);
    EXPECT_EQ(rig.cursorColumn(), 10);
  }
}

// Unlike the scroll at a line end, txtScroll does not blank the row it uncovers. Rows "cdef"
// become "deff" going up, with 'f' left standing in row 6, and "ccde" going down, with 'c' left in
// row 3.
TEST(TxtScroll, MovesTheWindowContentsAndLeavesTheUncoveredRow) {
  struct Case {
    std::string name;
    int32_t direction;
    std::string rows_3_to_6;  // first letters of window rows 3..6 afterwards
  };
  const std::vector<Case> cases = {
      {"up", 1, "deff"},
      {"down", 2, "ccde"},
      {"anything else", 3, "cdef"},
      {"zero", 0, "cdef"},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.fillRows(1, 8);
    rig.console.txtSetWindow(3, 6, 11, 20);
    // The cursor is placed outside the window, at row 7, column 40, to show that scrolling neither
    // uses nor moves it.
    rig.console.txtLocate(7, 40);
    rig.console.txtScroll(c.direction);
    for (int row = 3; row <= 6; ++row) {
      EXPECT_EQ(rig.charAt(row, 11), c.rows_3_to_6[static_cast<std::size_t>(row - 3)])
          << c.name << " row " << row;
      EXPECT_EQ(rig.charAt(row, 20), c.rows_3_to_6[static_cast<std::size_t>(row - 3)])
          << c.name << " row " << row;
      // Columns 10 and 21 lie just outside the window and must keep their letters for each
      // direction.
      EXPECT_EQ(rig.charAt(row, 10), 'a' + row - 1) << c.name << " row " << row;
      EXPECT_EQ(rig.charAt(row, 21), 'a' + row - 1) << c.name << " row " << row;
    }
    EXPECT_EQ(rig.charAt(2, 11), 'b') << c.name;
    EXPECT_EQ(rig.charAt(7, 11), 'g') << c.name;
    EXPECT_EQ(rig.cursorRow(), 7) << c.name;
    EXPECT_EQ(rig.cursorColumn(), 40) << c.name;
  }
}

TEST(TxtSetDevice, PrinterLeavesTheScreenAloneAndOtherDevicesDoNothing) {
  struct Case {
    std::string name;
    int32_t device;
    std::vector<uint8_t> printed;
  };
  const std::vector<Case> cases = {
      {"printer", 2, {0x41, 0x42, 0x0D, 0x0A}},
      {"device 3", 3, {}},
      {"device 0", 0, {}},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.fillRows(1, 25);
    rig.console.txtLocate(5, 7);
    const auto chars = rig.machine.textVram().characterPlane();
    const auto attrs = rig.machine.textVram().attributePlane();
    rig.console.txtSetDevice(c.device);
    // Mode 2 asks for a line end after the text. On the printer that becomes 0Dh 0Ah behind "AB",
    // and neither cursor moves.
    rig.console.txtWrite(bytesOf("AB"), 2);
    EXPECT_EQ(rig.machine.textVram().characterPlane(), chars) << c.name;
    EXPECT_EQ(rig.machine.textVram().attributePlane(), attrs) << c.name;
    EXPECT_EQ(rig.cursorRow(), 5) << c.name;
    EXPECT_EQ(rig.cursorColumn(), 7) << c.name;
    // The console's own column counts from 0, so 6 is the same column 7 that txtLocate set.
    EXPECT_EQ(rig.console.state().cursor_column, 6) << c.name;
    EXPECT_EQ(rig.printed, c.printed) << c.name;
    // txtPrint writes to the screen whatever the device.
    rig.console.txtPrint(1, 1, bytesOf("P"), 7, 0);
    EXPECT_EQ(rig.charAt(1, 1), 'P') << c.name;
  }
}

}  // namespace
}  // namespace yomitas::console
