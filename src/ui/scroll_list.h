// The toolkit's scrolling list: a long list of fixed-length texts shown in the current text
// window, drawn, paged and moved through line by line. It keeps no state: the caller holds the
// view (first and last item shown) and the highlighted row and passes them in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/text.h"

namespace yomitas::ui {

// count texts of item_length bytes each, one after another in bytes; item i (from 1) starts
// (i - 1) * item_length bytes after the first.
struct ListItems {
  console::TextView bytes;
  int32_t item_length = 0;
  int32_t count = 0;
};

class ScrollList {
 public:
  explicit ScrollList(console::Console& console);

  void uiListDraw(const ListItems& items, int32_t first, int32_t last, int32_t width, int32_t row,
                  int32_t column);
  void uiListPageDown(const ListItems& items, int32_t& first, int32_t& last, int32_t width);
  void uiListPageUp(const ListItems& items, int32_t& first, int32_t& last, int32_t width);
  void uiListLineUp(const ListItems& items, int32_t& first, int32_t& last, int32_t width,
                    int32_t& row);
  void uiListLineDown(const ListItems& items, int32_t& first, int32_t& last, int32_t width,
                      int32_t& row);

 private:
  struct ShownItem {
    static constexpr std::size_t kMostBytes = 80;  // a shown item never needs more than a row
    std::array<uint8_t, kMostBytes> bytes{};
    int32_t length = 0;
  };

  static ShownItem shownItem(const ListItems& items, int32_t item, int32_t width);
  void writeItem(const ListItems& items, int32_t item, int32_t width, int32_t row, int32_t column,
                 int32_t mode);

  console::Console& console_;
};

}  // namespace yomitas::ui
