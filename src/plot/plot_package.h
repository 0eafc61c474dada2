// The package initialisation: plInit sets up the screen the whole system works on (the console in
// 20-line mode, the text window, the interface colours, both graphics pages with their header and
// footer bands, the graph area) and fills the shared records, which this class owns for the whole
// run. The toolkit, the menu and the file chooser read the records and call plInit lazily.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "graphics/call_layer.h"
#include "plot/plot_records.h"

namespace yomitas::plot {

class PlotPackage {
 public:
  PlotPackage(console::Console& console, graphics::GraphicsCallLayer& graphics);

  // panelColour: its magnitude, 4 for 0. layoutMode: 1..4 or -1..-4, anything else becomes 3.
  // May be called again; each call redoes the whole set-up, clearing the screen.
  void plInit(int32_t panelColour, int32_t layoutMode);
  // The records' values after initialisation, except layoutMode and panelColour; device := 1.
  void plDefaults();
  // Prepares graphics page `page` (1 or 2): cleared, then the bands topLow..topHigh and
  // bottomLow..bottomHigh over x1..x2, striped for layout mode 1 and hatched for the others.
  void plBands(int32_t layoutMode, int32_t page, int32_t x1, int32_t x2, int32_t topLow,
               int32_t topHigh, int32_t bottomLow, int32_t bottomHigh);

  const PlotState& plotState() const { return state_; }
  const PenAttributes& penAttributes() const { return pen_; }
  const DeviceFrames& deviceFrames() const { return frames_; }
  const AreaFrames& areaFrames() const { return areas_; }
  const TextLayout& textLayout() const { return layout_; }

 private:
  void bandBothPages();
  void stripes(int32_t x1, int32_t x2, int32_t low, int32_t high);
  void hatchedBand(int32_t x1, int32_t x2, int32_t low, int32_t high);
  void lightGraphArea();

  console::Console& console_;
  graphics::GraphicsCallLayer& graphics_;
  PlotState state_{};
  PenAttributes pen_{};
  DeviceFrames frames_{};
  AreaFrames areas_{};
  TextLayout layout_{};
};

}  // namespace yomitas::plot
