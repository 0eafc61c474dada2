// Two fixed pieces of the main screen: the title lines over the empty picture area, shown from
// start-up until the first image is drawn, and the colour bar left of the picture, drawn once in
// the palette indices so that it always shows the colour scale in effect.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "graphics/call_layer.h"

namespace yomitas::viewer {

class MainScreen {
 public:
  MainScreen(console::Console& console, graphics::GraphicsCallLayer& graphics)
      : console_(console), graphics_(graphics) {}

  // mode 1: the program title and the two credit lines at rows 5, 6 and 18 from column 22;
  // any other mode: 26 blanks at each of those places.
  void ShowTitleLines(int32_t mode);
  // 16 filled patches, colour 0 at y0 up to colour 15, from x0 - 40 to x0 - 10.
  void DrawColourBar(int32_t x0, int32_t y0, int32_t y1);

 private:
  console::Console& console_;
  graphics::GraphicsCallLayer& graphics_;
};

}  // namespace yomitas::viewer
