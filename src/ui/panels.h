// The toolkit's panel routines: clearing the side panel, framing a group of its text rows,
// the title boxes of the top band, clearing the guide line and short texts on the graphics screen.
// They read the package's shared records and change none; what they draw on the graphics screen
// they draw on both pages, so that either page shows the same dress.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "console/text.h"
#include "graphics/call_layer.h"
#include "plot/plot_package.h"

namespace yomitas::ui {

// The modes of uiPanelFrame.
inline constexpr int32_t kPanelErased = 0;
inline constexpr int32_t kPanelFramed = 1;
inline constexpr int32_t kPanelFramedWithRule = -1;

class Panels {
 public:
  Panels(plot::PlotPackage& plot, console::Console& console, graphics::GraphicsCallLayer& graphics);

  // The side panel cleared on both pages, and its text rows 2..18 blanked.
  void uiClearPanel();
  // Rows first..last of the panel: mode 1 framed, -1 framed with a line under the first row,
  // 0 the framed area and its text cleared (kPanelFramed, kPanelFramedWithRule, kPanelErased).
  void uiPanelFrame(int32_t first, int32_t last, int32_t mode);
  // At most 13 bytes of text at row 1, column 3, on a black box; leaves the colour at 0.
  void uiTitle(console::TextView text, int32_t colour, int32_t bits);
  // At most the panel's width of text at row 1 from the panel's first column, on a black box.
  void uiPanelTitle(console::TextView text, int32_t colour, int32_t bits);
  // what 2: text row 20 cleared over the whole width.
  void uiClearLine(int32_t what);
  // The text drawn with the character generator from the current graphics position, which is its
  // bottom-left corner; kind 1 or 2 one-byte characters 8 or 16 pixels high, kind 3 double-byte
  // characters; step pixels from one character to the next. The position ends after the text.
  void uiGraphText(int32_t kind, console::TextView text, int32_t step);

 private:
  struct TextWindowSave {
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
  };

  void lazyStart();
  int32_t pageInUse() const;
  template <class Draw>
  void onBothPages(Draw draw);
  void viewBack();
  TextWindowSave saveWindow() const;
  void restoreWindow(const TextWindowSave& window);
  void blankPanelRows(int32_t first, int32_t last);
  void titleBox(int32_t x1, int32_t x2);

  plot::PlotPackage& plot_;
  console::Console& console_;
  graphics::GraphicsCallLayer& graphics_;
};

}  // namespace yomitas::ui
