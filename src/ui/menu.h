// The toolkit's menu: a column of item texts on the side panel with a reverse-video bar moved by
// the arrows (or the mouse), picked with RETURN, left with ESC or HELP. Between calls it keeps one
// number: the item the bar stood on when the menu was last left with HELP.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/console.h"
#include "console/text.h"
#include "hardcopy/hard_copy.h"
#include "plot/plot_package.h"

namespace yomitas::ui {

class Menu {
 public:
  Menu(plot::PlotPackage& plot, console::Console& console, hardcopy::HardCopy& hard_copy);

  // Items on rows first_row..last_row, |n| of them, all of the length of the first; a negative n
  // lets the digit keys pick an item. sel in: the item to start on (KEY_HELP: the remembered
  // one); out: the item picked, KEY_ESC or KEY_HELP.
  void MenuSelect(int32_t first_row, int32_t last_row, int32_t n,
                  std::span<const console::TextView> items, int32_t& sel);

 private:
  // A shown item never needs more than a row.
  static constexpr std::size_t kMostShownBytes = 80;
  using ShownItem = std::array<uint8_t, kMostShownBytes>;

  // Where the items stand and where the bar is, as text rows; width: the bar's columns.
  struct Bar {
    int32_t first_row = 0;
    int32_t last_row = 0;
    int32_t row = 0;
    int32_t width = 0;
  };

  int32_t startItem(int32_t sel, int32_t count) const;
  static ShownItem shownItem(std::span<const console::TextView> items, int32_t k, int32_t width);
  void drawItems(const Bar& bar, int32_t count, std::span<const console::TextView> items);
  void markBar(const Bar& bar, int32_t reverse, int32_t colour);
  void unmarkBar(const Bar& bar);
  // The event loop; returns the key that ended it (KEY_RETURN for a digit).
  console::KeyCode runBar(Bar& bar, int32_t n);

  plot::PlotPackage& plot_;
  console::Console& console_;
  hardcopy::HardCopy& hard_copy_;
  int32_t remembered_ = 0;  // written when the menu is left with HELP
};

}  // namespace yomitas::ui
