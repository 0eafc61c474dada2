// The toolkit's menu: a column of item texts on the side panel with a reverse-video bar moved by
// the arrows (or the mouse), picked with RETURN, left with ESC or HELP. Between calls it keeps one
// number: the item the bar stood on when the menu was last left with HELP.
#pragma once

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
  plot::PlotPackage& plot_;
  console::Console& console_;
  hardcopy::HardCopy& hard_copy_;
  int32_t remembered_ = 0;  // written when the menu is left with HELP
};

}  // namespace yomitas::ui
