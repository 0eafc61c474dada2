// The colour scales in use: the counter of the scale last selected and the loading of a scale
// into the palette. Only the palette changes, so everything drawn in indices 0..15 takes the new
// colours at once without being redrawn.
#pragma once

#include <cstdint>

#include "graphics/call_layer.h"

namespace yomitas::viewer {

class ColourScales {
 public:
  explicit ColourScales(graphics::GraphicsCallLayer& graphics) : graphics_(graphics) {}

  // Loads scale 1, the grey scale; the counter stays as it is.
  void SetGreyScale();
  // Steps the counter 2, 3, 4, 5, 1, ... and loads the scale it names.
  void NextColourScale();

  int32_t counter() const { return counter_; }

 private:
  void load(int scale);

  graphics::GraphicsCallLayer& graphics_;
  int32_t counter_ = 1;
};

}  // namespace yomitas::viewer
