// The scrolling list: drawing a range of items, paging by about half a window and moving the
// highlight a line at a time. Every item is read through shownItem, which never reaches outside
// the caller's array: bytes beyond it show as blanks.
#include "ui/scroll_list.h"

#include <algorithm>
#include <array>

namespace yomitas::ui {
namespace {

using console::TextView;

constexpr int32_t kBackToColumnOne = 1;
constexpr int32_t kNewLine = 2;
constexpr int32_t kScrollUp = 1;
constexpr int32_t kScrollDown = 2;

struct Window {
  int32_t top = 0;
  int32_t bottom = 0;
  int32_t left = 0;
  int32_t right = 0;
};

Window currentWindow(const console::Console& console) {
  Window w;
  console.txtGetWindow(w.top, w.bottom, w.left, w.right);
  return w;
}

// Rows the view may use: the window's height, or the item count when there are fewer items.
int32_t viewHeight(const Window& w, int32_t count) {
  return std::min(w.bottom - w.top + 1, count);
}

}  // namespace

ScrollList::ScrollList(console::Console& console) : console_(console) {}

// The first width bytes of item `item`, as the array holds them from the item's start; bytes
// before or after the array (an item number out of range, a short last item) are blanks.
ScrollList::ShownItem ScrollList::shownItem(const ListItems& items, int32_t item, int32_t width) {
  ShownItem shown;
  shown.length = std::clamp(width, 0, static_cast<int32_t>(ShownItem::kMostBytes));
  const auto size = static_cast<int64_t>(items.bytes.size());
  const int64_t start = (int64_t{item} - 1) * items.item_length;
  for (int32_t k = 0; k < shown.length; ++k) {
    const int64_t at = start + k;
    shown.bytes[static_cast<std::size_t>(k)] =
        at >= 0 && at < size ? items.bytes[static_cast<std::size_t>(at)] : console::kBlank;
  }
  return shown;
}

void ScrollList::writeItem(const ListItems& items, int32_t item, int32_t width, int32_t row,
                           int32_t column, int32_t mode) {
  const ShownItem shown = shownItem(items, item, width);
  console_.txtLocate(row, column);
  console_.txtWrite(TextView(shown.bytes).first(static_cast<std::size_t>(shown.length)), mode);
}

void ScrollList::uiListDraw(const ListItems& items, int32_t first, int32_t last, int32_t width,
                            int32_t row, int32_t column) {
  // A list with no entries, or an empty view (first 1, last 0 for such a list), draws nothing
  // rather than an item 0 one row above the window.
  if (items.count <= 0 || last < first) {
    return;
  }
  for (int32_t item = first; item < last; ++item) {
    writeItem(items, item, width, row + item - first, column, kNewLine);
  }
  // The bottom row ends back in column 1, so drawing it never scrolls the window.
  writeItem(items, last, width, row + last - first, column, kBackToColumnOne);
}

void ScrollList::uiListPageDown(const ListItems& items, int32_t& first, int32_t& last,
                                int32_t width) {
  const Window w = currentWindow(console_);
  const int32_t h = viewHeight(w, items.count);
  if (h <= 0 || last >= items.count) {
    return;
  }
  first = last - h / 2;
  last = first + h - 1;
  if (last > items.count) {
    last = items.count;
    first = items.count - h + 1;
  }
  uiListDraw(items, first, last, width, w.top, w.left);
}

void ScrollList::uiListPageUp(const ListItems& items, int32_t& first, int32_t& last,
                              int32_t width) {
  const Window w = currentWindow(console_);
  const int32_t h = viewHeight(w, items.count);
  if (h <= 0 || first <= 1) {
    return;
  }
  last = first + h / 2;
  first = last - h + 1;
  if (first < 1) {
    first = 1;
    last = h;
  }
  uiListDraw(items, first, last, width, w.top, w.left);
}

void ScrollList::uiListLineUp(const ListItems& items, int32_t& first, int32_t& last, int32_t width,
                              int32_t& row) {
  const Window w = currentWindow(console_);
  if (row > w.top) {
    --row;
    return;
  }
  if (first > 1) {
    --first;
    --last;
    console_.txtScroll(kScrollDown);
    writeItem(items, first, width, w.top, w.left, kBackToColumnOne);
  }
}

void ScrollList::uiListLineDown(const ListItems& items, int32_t& first, int32_t& last,
                                int32_t width, int32_t& row) {
  const Window w = currentWindow(console_);
  const int64_t selected = int64_t{row} - w.top + first;
  if (selected >= items.count) {
    return;
  }
  if (row < w.bottom) {
    ++row;
    return;
  }
  ++first;
  ++last;
  console_.txtScroll(kScrollUp);
  writeItem(items, last, width, w.bottom, w.left, kBackToColumnOne);
}

}  // namespace yomitas::ui
