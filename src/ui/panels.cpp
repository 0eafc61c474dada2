// The panel routines: the lazy start, the drawing on both pages and the routines built on them.
#include "ui/panels.h"
#include "platform/int32_arithmetic.h"

#include <algorithm>
#include <array>

namespace yomitas::ui {
namespace {

using console::FixedText;
using console::TextView;

constexpr int32_t kTitleRow = 1;
constexpr int32_t kGuideRow = 20;
constexpr int32_t kFirstPanelRow = 2;
constexpr int32_t kLastPanelRow = 18;
constexpr int32_t kPlainColour = 7;
constexpr int32_t kFrameColour = 15;
constexpr int32_t kSolidStyle = 10;
constexpr int32_t kTitleBytes = 13;
constexpr int32_t kScreenTop = 398;  // the black title boxes end one row below the screen's top
constexpr int32_t kCombineMode = 4;
constexpr int32_t kClearWindow = 4;

// Wide enough for the panel from its first column to the screen's edge (columns 63..80).
constexpr FixedText<18> kBlanks{};

TextView blanks(std::size_t count) {
  return kBlanks.view().first(count);
}

void view(graphics::GraphicsCallLayer& graphics, const plot::Frame& frame) {
  graphics.grView(frame.x1, frame.x2, frame.y1, frame.y2);
}

}  // namespace

Panels::Panels(plot::PlotPackage& plot, console::Console& console,
               graphics::GraphicsCallLayer& graphics)
    : plot_(plot), console_(console), graphics_(graphics) {}

// A routine used before the main program initialised the package initialises it itself.
void Panels::lazyStart() {
  if (plot_.plotState().device == 0) {
    plot_.plInit(0, 0);
  }
}

int32_t Panels::pageInUse() const {
  return plot_.plotState().pageSelect == 1 ? 1 : 2;
}

// Draws on page 1 and then on page 2 while the page in use stays on display, and leaves the page
// in use as the access page. Every grScreen resets the driver's view port to the whole screen.
template <class Draw>
void Panels::onBothPages(Draw draw) {
  const int32_t shown = pageInUse();
  for (const int32_t page : {1, 2}) {
    graphics_.grScreen(page, shown);
    draw();
  }
  graphics_.grScreen(shown, shown);
}

void Panels::viewBack() {
  const bool clip_to_graph = plot_.plotState().clipToGraph == 1;
  view(graphics_, clip_to_graph ? plot_.areaFrames().graph : plot_.deviceFrames().screen);
}

Panels::TextWindowSave Panels::saveWindow() const {
  TextWindowSave window;
  console_.txtGetWindow(window.top, window.bottom, window.left, window.right);
  return window;
}

// Setting the window again puts the text cursor at its top-left corner.
void Panels::restoreWindow(const TextWindowSave& window) {
  console_.txtSetWindow(window.top, window.bottom, window.left, window.right);
}

void Panels::blankPanelRows(int32_t first, int32_t last) {
  const int32_t column = plot_.textLayout().panelLeft;
  for (int64_t row = first; row <= last; ++row) {
    console_.txtPrint(static_cast<int32_t>(row), column, kBlanks.view(), kPlainColour, 0);
  }
}

void Panels::uiClearPanel() {
  lazyStart();
  int32_t x = 0;
  int32_t y = 0;
  graphics_.grWhere(x, y);
  onBothPages([this] {
    view(graphics_, plot_.areaFrames().panel);
    graphics_.grClearGraphics();
  });
  blankPanelRows(kFirstPanelRow, kLastPanelRow);
  viewBack();
  graphics_.grMove(x, y);
}

void Panels::uiPanelFrame(int32_t first, int32_t last, int32_t mode) {
  lazyStart();
  const plot::TextLayout& layout = plot_.textLayout();
  const plot::Frame& panel = plot_.areaFrames().panel;
  // Two pixels outside the rows: a row r occupies y 400 - 20r .. 419 - 20r.
  const auto line_height = int64_t{layout.lineHeight};
  const auto top = static_cast<int32_t>(401 - (int64_t{first} - 1) * line_height);
  const auto bottom = static_cast<int32_t>(398 - int64_t{last} * line_height);

  // Mode 0 only clears, to the background colour; the colour it sets draws nothing.
  graphics_.grColor(mode == 0 ? 0 : kFrameColour);
  graphics_.grLineStyle(kSolidStyle);
  int32_t x = 0;
  int32_t y = 0;
  graphics_.grWhere(x, y);
  view(graphics_, panel);
  const TextWindowSave window = saveWindow();
  console_.txtSetWindow(first, last, layout.panelLeft, layout.panelRight);

  onBothPages([&] {
    if (mode == 0) {
      graphics_.grView(panel.x1, panel.x2, top, bottom);
      graphics_.grClearGraphics();
      return;
    }
    graphics_.grBox(panel.x1, panel.x2, top, bottom);
    if (mode < 0) {
      // The separator lies on the lowest pixel row of the first framed row.
      graphics_.grMove(panel.x1, platform::wrappingAdd(top, -21));
      graphics_.grLineTo(panel.x2, platform::wrappingAdd(top, -21));
    }
  });
  if (mode == 0) {
    blankPanelRows(first, last);
  }

  viewBack();
  graphics_.grColor(plot_.penAttributes().penColour);
  graphics_.grLineStyle(plot_.penAttributes().screenStyle);
  graphics_.grMove(x, y);
  restoreWindow(window);
}

void Panels::titleBox(int32_t x1, int32_t x2) {
  const int32_t y1 = platform::wrappingAdd(plot_.deviceFrames().screen.y2, 2);
  onBothPages([&] { graphics_.grBoxFill(x1, x2, y1, kScreenTop); });
}

void Panels::uiTitle(TextView text, int32_t colour, int32_t bits) {
  lazyStart();
  const int32_t char_width = plot_.textLayout().charWidth;
  graphics_.grColor(0);
  graphics_.grView(0, 639, 0, 399);
  // Black under columns 2..14 of row 1.
  titleBox(char_width, platform::wrappingAdd(static_cast<int32_t>(14 * int64_t{char_width}), -1));
  view(graphics_, plot_.areaFrames().graph);
  const auto length = static_cast<std::size_t>(std::min(console::txtLength(text), kTitleBytes));
  console_.txtPrint(kTitleRow, 2, blanks(14), colour, bits);
  console_.txtPrint(kTitleRow, 3, text.first(length), colour, bits);
}

void Panels::uiPanelTitle(TextView text, int32_t colour, int32_t bits) {
  lazyStart();
  const plot::TextLayout& layout = plot_.textLayout();
  const auto char_width = int64_t{layout.charWidth};
  graphics_.grColor(0);
  graphics_.grView(0, 639, 0, 399);
  titleBox(static_cast<int32_t>((int64_t{layout.panelLeft} - 1) * char_width),
           static_cast<int32_t>(layout.panelRight * char_width - char_width / 2));
  view(graphics_, plot_.areaFrames().graph);
  const int64_t panel_width = int64_t{layout.panelRight} - layout.panelLeft + 1;
  const auto length = static_cast<std::size_t>(
      std::max<int64_t>(0, std::min<int64_t>(console::txtLength(text), panel_width)));
  console_.txtPrint(kTitleRow, layout.panelLeft, blanks(17), colour, bits);
  console_.txtPrint(kTitleRow, layout.panelLeft, text.first(length), colour, bits);
}

void Panels::uiClearLine(int32_t what) {
  if (what != 2) {
    return;
  }
  const TextWindowSave window = saveWindow();
  console_.txtSetWindow(kGuideRow, kGuideRow, 1, 80);
  console_.txtControl(kClearWindow);
  restoreWindow(window);
}

void Panels::uiGraphText(int32_t kind, TextView text, int32_t step) {
  lazyStart();
  const std::size_t bytes_per_character = kind == 3 ? 2 : 1;
  const int32_t height = kind == 2 || kind == 3 ? 16 : 8;
  const int32_t pen = plot_.penAttributes().penNumber;
  graphics_.grColor(pen == 1 ? 15 : platform::wrappingAdd(pen, -1));
  int32_t x = 0;
  int32_t y = 0;
  graphics_.grWhere(x, y);
  const auto length = static_cast<std::size_t>(console::txtLength(text));
  const std::size_t count = (length + bytes_per_character - 1) / bytes_per_character;
  for (std::size_t k = 0; k < count; ++k) {
    // A double-byte character cut by the text's end takes a blank as its second byte.
    std::array<uint8_t, 2> character{0x20, 0x20};
    const std::size_t at = k * bytes_per_character;
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(at),
                std::min(bytes_per_character, text.size() - at), character.begin());
    // The driver takes the character's top-left corner; the text's position is its bottom-left.
    graphics_.grKanji(x, platform::wrappingAdd(y, height),
                      std::span(character).first(bytes_per_character), kind, kCombineMode);
    x = platform::wrappingAdd(x, step);
  }
  graphics_.grMove(x, y);
  graphics_.grColor(plot_.penAttributes().penColour);
}

}  // namespace yomitas::ui
