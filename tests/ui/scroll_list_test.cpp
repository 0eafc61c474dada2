// The scrolling list in a 10-row window of the side panel (rows 3..12 from column 63): which
// items a draw, a page or a line step shows in which rows, what it leaves untouched, and that no
// item is read from outside the caller's array.
#include "ui/scroll_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "keyed_screen_rig.h"

namespace yomitas::ui {
namespace {

using testing::KeyedScreenRig;

constexpr int kTop = 3;
constexpr int kBottom = 12;
constexpr int kLeft = 63;
constexpr int kRight = 79;
constexpr int32_t kItemBytes = 8;

// Item i (below 100) is "ENTRY-ii", eight bytes.
std::string entry(int i) {
  return "ENTRY-" + std::string(1, static_cast<char>('0' + i / 10)) +
         static_cast<char>('0' + i % 10);
}

// Items 1..count one after another with nothing between.
std::vector<uint8_t> entries(int count) {
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= count; ++i) {
    const std::string text = entry(i);
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  return bytes;
}

struct ListRig : KeyedScreenRig {
  explicit ListRig(int count) : bytes(entries(count)) {
    items = {bytes, kItemBytes, count};
    console.txtSetWindow(kTop, kBottom, kLeft, kRight);
    marked();
  }
  // Every cell of rows 2..13 becomes '.', so cells a call leaves alone can be told apart.
  void marked() {
    for (int row = kTop - 1; row <= kBottom + 1; ++row) {
      for (int column = 1; column <= 80; ++column) {
        machine.textVram().setCharWord((row - 1) * 80 + column - 1, '.');
      }
    }
  }
  // What rows kTop..kBottom show in the item's columns.
  std::vector<std::string> shown() const {
    std::vector<std::string> rows;
    for (int row = kTop; row <= kBottom; ++row) {
      rows.push_back(rowText(row, kLeft, kLeft + kItemBytes - 1));
    }
    return rows;
  }

  std::vector<uint8_t> bytes;
  ListItems items;
  ScrollList list{console};
};

// The window's rows showing items first..last from the top, '.' rows below.
std::vector<std::string> view(int first, int last) {
  std::vector<std::string> rows;
  for (int row = 0; row < kBottom - kTop + 1; ++row) {
    rows.push_back(first + row <= last ? entry(first + row) : std::string(kItemBytes, '.'));
  }
  return rows;
}

TEST(ScrollList, PagingMovesByHalfTheWindowAndStopsAtTheEnds) {
  struct Case {
    std::string name;
    int count;
    int first, last;  // the view before
    bool down;
    int first_after, last_after;
    bool redrawn;
  };
  const std::vector<Case> cases = {
      {"25 in 10 rows: down from 1..10", 25, 1, 10, true, 5, 14, true},
      {"down from 5..14", 25, 5, 14, true, 9, 18, true},
      {"down from 9..18", 25, 9, 18, true, 13, 22, true},
      {"down from 13..22 stops at the last item", 25, 13, 22, true, 16, 25, true},
      {"down from 16..25 does nothing", 25, 16, 25, true, 16, 25, false},
      {"up from 16..25", 25, 16, 25, false, 12, 21, true},
      {"up from 12..21", 25, 12, 21, false, 8, 17, true},
      {"up from 8..17", 25, 8, 17, false, 4, 13, true},
      {"up from 4..13 stops at the first item", 25, 4, 13, false, 1, 10, true},
      {"up from 1..10 does nothing", 25, 1, 10, false, 1, 10, false},
      {"5 in 10 rows: down does nothing", 5, 1, 5, true, 1, 5, false},
      {"5 in 10 rows: up does nothing", 5, 1, 5, false, 1, 5, false},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<ListRig>(c.count);
    int32_t first = c.first;
    int32_t last = c.last;
    if (c.down) {
      rig->list.uiListPageDown(rig->items, first, last, kItemBytes);
    } else {
      rig->list.uiListPageUp(rig->items, first, last, kItemBytes);
    }
    EXPECT_EQ(first, c.first_after) << c.name;
    EXPECT_EQ(last, c.last_after) << c.name;
    const auto expected = c.redrawn ? view(c.first_after, c.last_after) : view(1, 0);
    EXPECT_EQ(rig->shown(), expected) << c.name;
  }
}

TEST(ScrollList, LineStepsMoveTheHighlightAndScrollOnlyAtTheWindowsEdges) {
  struct Case {
    std::string name;
    bool down;
    int first, last, row;  // before, with the window showing first..last
    int first_after, last_after, row_after;
    std::vector<std::string> rows;  // the window afterwards
  };
  const std::vector<Case> cases = {
      {"down inside the window moves the row", true, 1, 10, 5, 1, 10, 6, view(1, 10)},
      // 2..10 move up a row and 11 is written into the bottom row.
      {"down on the bottom row scrolls", true, 1, 10, kBottom, 2, 11, kBottom, view(2, 11)},
      {"down on item N does nothing", true, 16, 25, kBottom, 16, 25, kBottom, view(16, 25)},
      {"up inside the window moves the row", false, 1, 10, 5, 1, 10, 4, view(1, 10)},
      // 6..14 move down a row and 5 is written into the top row.
      {"up on the top row scrolls", false, 6, 15, kTop, 5, 14, kTop, view(5, 14)},
      {"up on the top row with item 1 there does nothing", false, 1, 10, kTop, 1, 10, kTop,
       view(1, 10)},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<ListRig>(25);
    rig->list.uiListDraw(rig->items, c.first, c.last, kItemBytes, kTop, kLeft);
    int32_t first = c.first;
    int32_t last = c.last;
    int32_t row = c.row;
    if (c.down) {
      rig->list.uiListLineDown(rig->items, first, last, kItemBytes, row);
    } else {
      rig->list.uiListLineUp(rig->items, first, last, kItemBytes, row);
    }
    EXPECT_EQ(first, c.first_after) << c.name;
    EXPECT_EQ(last, c.last_after) << c.name;
    EXPECT_EQ(row, c.row_after) << c.name;
    EXPECT_EQ(rig->shown(), c.rows) << c.name;
  }
}

TEST(ScrollList, DrawFillsTheWindowToItsBottomRowWithoutScrolling) {
  ListRig rig(25);
  rig.list.uiListDraw(rig.items, 1, 10, kItemBytes, kTop, kLeft);
  EXPECT_EQ(rig.shown(), view(1, 10));
  EXPECT_EQ(rig.rowText(kTop - 1, kLeft, kRight), std::string(17, '.'));
  EXPECT_EQ(rig.rowText(kBottom + 1, kLeft, kRight), std::string(17, '.'));
  // The bottom item ends in column 1, not on a new line.
  EXPECT_EQ(rig.console.state().cursor_row, kBottom - 1);
  EXPECT_EQ(rig.console.state().cursor_column, 0);
}

TEST(ScrollList, DrawShowsWidthBytesOfEachItemAndBlanksPastTheArray) {
  struct Case {
    std::string name;
    int32_t width;
    int32_t first, last;
    std::vector<std::string> rows;  // rows kTop.. in columns kLeft..kLeft + 11
  };
  const std::vector<Case> cases = {
      {"a width below the length cuts the item", 5, 1, 2, {"ENTRY.......", "ENTRY......."}},
      {"a wider width shows the bytes that follow", 12, 1, 2, {"ENTRY-01ENTR", "ENTRY-02ENTR"}},
      {"the last item shows blanks past the array", 12, 3, 3, {"ENTRY-03    "}},
      {"an item beyond the array is all blanks", 12, 4, 4, {"            "}},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<ListRig>(3);
    rig->list.uiListDraw(rig->items, c.first, c.last, c.width, kTop, kLeft);
    for (std::size_t k = 0; k < c.rows.size(); ++k) {
      const int row = kTop + static_cast<int>(k);
      EXPECT_EQ(rig->rowText(row, kLeft, kLeft + 11), c.rows[k]) << c.name << ", row " << row;
    }
  }
}

TEST(ScrollList, AListWithNoEntriesDrawsNothing) {
  ListRig rig(0);
  rig.list.uiListDraw(rig.items, 1, 0, kItemBytes, kTop, kLeft);
  EXPECT_EQ(rig.rowText(kTop - 1, 1, 80), std::string(80, '.'));
  EXPECT_EQ(rig.shown(), view(1, 0));
}

}  // namespace
}  // namespace yomitas::ui
