// MenuSelect: the items written into the side panel, then one loop of events that moves, marks
// and unmarks the bar until RETURN, a digit, ESC or HELP ends it. Every event that does not end
// the loop is followed by a flush, so keys typed ahead never act on a menu that has moved on.
#include "ui/menu.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace yomitas::ui {
namespace {

using console::KeyCode;
using console::TextView;

constexpr int32_t kNoLineEnd = 0;
constexpr int32_t kBarColour = 7;
constexpr KeyCode kDigitZero = 0x30;
constexpr KeyCode kDigitNine = 0x39;
constexpr int32_t kZeroPicks = 10;  // the "0" key stands for item 10

// |n| without the overflow of negating the most negative number.
int32_t itemCount(int32_t n) {
  return static_cast<int32_t>(
      std::min<int64_t>(std::abs(int64_t{n}), std::numeric_limits<int32_t>::max()));
}

}  // namespace

Menu::Menu(plot::PlotPackage& plot, console::Console& console, hardcopy::HardCopy& hard_copy)
    : plot_(plot), console_(console), hard_copy_(hard_copy) {}

// The item the bar starts on: the remembered one for KEY_HELP, item 1 for anything out of range.
int32_t Menu::startItem(int32_t sel, int32_t count) const {
  const int32_t item = sel == console::KEY_HELP ? remembered_ : sel;
  return item < 1 || item > count ? 1 : item;
}

// The first `width` bytes of item k (from 1), blanks where the caller's texts end.
Menu::ShownItem Menu::shownItem(std::span<const TextView> items, int32_t k, int32_t width) {
  ShownItem shown;
  shown.fill(console::kBlank);
  if (k >= 1 && static_cast<std::size_t>(k) <= items.size()) {
    const TextView item = items[static_cast<std::size_t>(k - 1)];
    std::copy_n(item.begin(), std::min(item.size(), static_cast<std::size_t>(width)),
                shown.begin());
  }
  return shown;
}

void Menu::drawItems(const Bar& bar, int32_t count, std::span<const TextView> items) {
  const plot::TextLayout& layout = plot_.textLayout();
  console_.txtSetColor(layout.panelColour, 0);
  for (int32_t k = 1; k <= count; ++k) {
    const ShownItem shown = shownItem(items, k, bar.width);
    console_.txtLocate(bar.first_row + k - 1, layout.panelLeft);
    console_.txtWrite(TextView(shown).first(static_cast<std::size_t>(bar.width)), kNoLineEnd);
  }
}

void Menu::markBar(const Bar& bar, int32_t reverse, int32_t colour) {
  const int32_t left = plot_.textLayout().panelLeft;
  console_.txtAttrBox(bar.row, bar.row, left, left + bar.width - 1, 0, reverse, 0, 0, colour);
}

void Menu::unmarkBar(const Bar& bar) {
  markBar(bar, 0, plot_.textLayout().panelColour);
}

KeyCode Menu::runBar(Bar& bar, int32_t n) {
  const int32_t count = itemCount(n);
  for (;;) {
    markBar(bar, 1, kBarColour);
    int32_t kind = 0;
    int32_t shift = 0;
    KeyCode key = 0;
    console_.kbGetKey(kind, shift, key);
    // Only a one-byte character is a digit: no half of a double-byte character picks an item.
    if (kind == console::kKindByte && key >= kDigitZero && key <= kDigitNine) {
      const int32_t digit = key == kDigitZero ? kZeroPicks : key - kDigitZero;
      if (n < 0 && digit <= count) {
        unmarkBar(bar);
        bar.row = bar.first_row + digit - 1;
        return console::KEY_RETURN;
      }
    } else if (kind == console::kKindSpecial && shift == console::kShiftNone) {
      switch (key) {
        case console::KEY_ESC:
        case console::KEY_RETURN:
        case console::KEY_HELP:
          return key;
        case console::KEY_UP:
          unmarkBar(bar);
          bar.row = bar.row - 1 < bar.first_row ? bar.last_row : bar.row - 1;
          break;
        case console::KEY_DOWN:
          unmarkBar(bar);
          bar.row = bar.row + 1 > bar.last_row ? bar.first_row : bar.row + 1;
          break;
        case console::KEY_COPY:
          hard_copy_.hardCopy();
          break;
        default:
          break;
      }
    }
    // Characters, halves of double-byte characters and keys with SHIFT or CTRL end up here too.
    console_.kbFlush();
  }
}

void Menu::MenuSelect(int32_t first_row, int32_t last_row, int32_t n,
                      std::span<const TextView> items, int32_t& sel) {
  const plot::TextLayout& layout = plot_.textLayout();
  console_.txtCursor(console::kCursorHidden);
  console_.txtSetDevice(console::kDeviceScreen);
  int32_t top = 0, bottom = 0, left = 0, right = 0;
  console_.txtGetWindow(top, bottom, left, right);
  int32_t colour = 0, bits = 0;
  console_.txtGetColor(colour, bits);
  console_.txtSetWindow(first_row, last_row + 1, layout.panelLeft, layout.panelRight);

  const int32_t count = itemCount(n);
  const auto item_length = static_cast<int32_t>(
      std::min<std::size_t>(items.empty() ? 0 : items.front().size(), kMostShownBytes));
  Bar bar;
  bar.first_row = first_row;
  bar.last_row = last_row;
  bar.width = std::clamp(layout.panelRight - layout.panelLeft + 1, 0, item_length);
  bar.row = first_row + startItem(sel, count) - 1;
  drawItems(bar, count, items);

  const KeyCode ending = runBar(bar, n);
  sel = bar.row - first_row + 1;
  if (ending == console::KEY_HELP) {
    remembered_ = sel;  // the bar stays marked as it is
    sel = console::KEY_HELP;
  } else if (ending == console::KEY_ESC) {
    unmarkBar(bar);
    sel = console::KEY_ESC;
  } else {
    markBar(bar, 1, layout.panelColour);  // the chosen item stays shown as chosen
  }
  console_.txtSetColor(colour, bits);
  console_.txtSetWindow(top, bottom, left, right);
}

}  // namespace yomitas::ui
