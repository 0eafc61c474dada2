// The window-setting dialog: the display window's level and width in two four-character integer
// fields on the side panel, and a start button that confirms them. The dialog keeps nothing
// between calls; a value confirmed in its field stays even when the dialog is left with ESC.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "hardcopy/hard_copy.h"
#include "ui/field_editor.h"
#include "ui/panels.h"

namespace yomitas::viewer {

class WindowDialog {
 public:
  WindowDialog(console::Console& console, ui::Panels& panels, ui::FieldEditor& fields,
               hardcopy::HardCopy& hard_copy);

  // status: KEY_ESC when left with ESC, KEY_RETURN when the start button was pressed.
  void run(int32_t& level, int32_t& width, int32_t& status);

 private:
  enum class Item { kLevel, kWidth, kButton, kDone };

  Item editValue(int32_t row, int32_t& value, Item up, Item other, int32_t& status);
  Item startButton(int32_t& status);
  void mark(int32_t row, int32_t reverse, int32_t colour);

  console::Console& console_;
  ui::Panels& panels_;
  ui::FieldEditor& fields_;
  hardcopy::HardCopy& hard_copy_;
};

}  // namespace yomitas::viewer
