// The window dialog's three items, cycled through in the order level, width, start button.
#include "viewer/window_dialog.h"

#include <array>
#include <cstdio>

#include "console/key_codes.h"
#include "console/text.h"
#include "viewer/number_text.h"

namespace yomitas::viewer {
namespace {

using console::FixedText;
using console::KeyCode;
using console::TextView;

constexpr int32_t kLevelRow = 15;
constexpr int32_t kWidthRow = 16;
constexpr int32_t kButtonRow = 17;
constexpr int32_t kLabelColumn = 63;
// The highlight covers columns 63 to 72, ten columns: the whole start button, but only the part of
// a value label before its bracket at column 73.
constexpr int32_t kLabelEnd = 72;
// The labels start at column 63 and have "[" as their eleventh byte, at column 73, so the four
// digits fill columns 74 to 77 and "]" stays at 78. Changing a label's layout means changing this
// column too.
constexpr int32_t kValueColumn = 74;
constexpr int32_t kPressed = 4;

inline constexpr FixedText<17> kLevelLabel =  // "  レベル  [    ] "
    "\x20\x20\x83\x8c\x83\x78\x83\x8b\x20\x20\x5b\x20\x20\x20\x20\x5d\x20";
inline constexpr FixedText<17> kWidthLabel =  // " 　 幅    [    ] "
    "\x20\x81\x40\x20\x95\x9d\x20\x20\x20\x20\x5b\x20\x20\x20\x20\x5d\x20";
inline constexpr FixedText<10> kStartButton =  // " 表示開始 "
    "\x20\x95\x5c\x8e\xa6\x8a\x4a\x8e\x6e\x20";
inline constexpr FixedText<4> kValueFormat = "(I4)";

}  // namespace

WindowDialog::WindowDialog(console::Console& console, ui::Panels& panels, ui::FieldEditor& fields,
                           hardcopy::HardCopy& hard_copy)
    : console_(console), panels_(panels), fields_(fields), hard_copy_(hard_copy) {}

// Draws the panel once, then lets each item's handler name the next item until one returns kDone.
// level and width are edited in place, and status is written only on the way out.
void WindowDialog::run(int32_t& level, int32_t& width, int32_t& status) {
  panels_.uiPanelFrame(kLevelRow, kButtonRow, ui::kPanelFramed);
  console_.txtPrint(kLevelRow, kLabelColumn, kLevelLabel, console::kTextWhite, 0);
  console_.txtPrint(kWidthRow, kLabelColumn, kWidthLabel, console::kTextWhite, 0);
  console_.txtPrint(kButtonRow, kLabelColumn, kStartButton, console::kTextWhite, 0);
  console_.txtPrint(kLevelRow, kValueColumn, rightJustified<4>(level), console::kTextWhite, 0);
  console_.txtPrint(kWidthRow, kValueColumn, rightJustified<4>(width), console::kTextWhite, 0);

  Item item = Item::kLevel;
  while (item != Item::kDone) {
    switch (item) {
      case Item::kLevel:
        // UP on the first item wraps round to the button, just as DOWN on the button wraps round
        // to this one.
        item = editValue(kLevelRow, level, Item::kButton, Item::kWidth, status);
        break;
      case Item::kWidth:
        item = editValue(kWidthRow, width, Item::kLevel, Item::kButton, status);
        break;
      case Item::kButton:
        item = startButton(status);
        break;
      case Item::kDone:
        break;
    }
  }
}

// One value field: UP goes to `up`, ESC leaves, every other key goes to `other`.
WindowDialog::Item WindowDialog::editValue(int32_t row, int32_t& value, Item up, Item other,
                                           int32_t& status) {
  mark(row, 1, console::kTextWhite);
  KeyCode key = 0;
  fields_.uiFieldInt(row, kValueColumn, value, kValueFormat, key);
  mark(row, 0, console::kTextWhite);
  // ESC is tested before any movement, and nothing here puts an earlier value back: value stays as
  // uiFieldInt left it.
  if (key == console::KEY_ESC) {
    status = console::KEY_ESC;
    return Item::kDone;
  }
  return key == console::KEY_UP ? up : other;
}

WindowDialog::Item WindowDialog::startButton(int32_t& status) {
  // Each pass highlights the button, waits for one key and removes the highlight before acting on
  // it, so moving to another item never leaves two labels marked.
  for (;;) {
    mark(kButtonRow, 1, console::kTextWhite);
    int32_t kind = 0;
    int32_t shift = 0;
    KeyCode key = 0;
    console_.kbGetKey(kind, shift, key);
    mark(kButtonRow, 0, console::kTextWhite);
    switch (key) {
      case console::KEY_ESC:
        status = console::KEY_ESC;
        return Item::kDone;
      case console::KEY_UP:
        return Item::kWidth;
      case console::KEY_DOWN:
        return Item::kLevel;
      case console::KEY_RETURN:
        // Confirming marks the button again, now in the pressed colour, and it is left that way on
        // return.
        mark(kButtonRow, 1, kPressed);
        status = console::KEY_RETURN;
        return Item::kDone;
      case console::KEY_COPY:
        // COPY prints the screen here as in every other input routine.
        hard_copy_.hardCopy();
        // This leaves the switch, not the loop, so after the print the button is highlighted again
        // and waits for another key.
        break;
      default:
        break;
    }
    // Reached only after COPY or a key with no meaning here. The other keys return first, so input
    // typed ahead of the next item is not flushed by this function.
    console_.kbFlush();
  }
}

// Passing row twice makes the box one line high. Only attributes are set, so the label's text need
// not be printed again.
void WindowDialog::mark(int32_t row, int32_t reverse, int32_t colour) {
  console_.txtAttrBox(row, row, kLabelColumn, kLabelEnd, 0, reverse, 0, 0, colour);
}

}  // namespace yomitas::viewer
