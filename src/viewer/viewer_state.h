// The main program's record: directories and paths, statuses, the menu, the picture rectangle,
// the display window, the maximum and the phase. One instance lives in the Viewer for the whole
// run, with these initial values.
#pragma once

#include <array>
#include <cstdint>

#include "console/text.h"
#include "viewer/viewer_texts.h"

namespace yomitas::viewer {

inline constexpr std::size_t kPathBytes = 50;

struct ViewerState {
  FixedText<kPathBytes> dataDir;  // the chooser's current directory; "\ECHODATA\" at start-up
  FixedText<kPathBytes> pathBuf;  // the base directory, then the chosen file's full path
  int32_t baseLen = 0;            // significant characters of the base directory
  FixedText<13> fileName;         // as shown in the left title box
  int32_t dialogStatus = 0;       // of the file chooser and the window dialog
  int32_t menuSel = 1;            // item to highlight, then the item chosen or a key code
  int32_t x0 = 141;               // the picture rectangle, 256 x 256, in plot coordinates
  int32_t y0 = 71;
  int32_t x1 = 396;
  int32_t y1 = 326;
  int32_t level = 128;  // the display window
  int32_t width = 256;
  int32_t maxCount = 0;
  int32_t imageLoaded = 0;  // 1 once the first image has been read and drawn
  int32_t colourCount = 16;
  int32_t exitAnswer = 0;  // of the end question: 0 end, 1 stay
  std::array<FixedText<18>, 4> menuItems{};
};

}  // namespace yomitas::viewer
