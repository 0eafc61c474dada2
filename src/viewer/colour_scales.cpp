// Loading a colour scale into the palette and stepping to the next one.
#include "viewer/colour_scales.h"

#include "viewer/colour_scale_table.h"

namespace yomitas::viewer {

void ColourScales::SetGreyScale() {
  load(1);
}

void ColourScales::NextColourScale() {
  counter_ = counter_ >= kScaleCount ? 1 : counter_ + 1;
  load(counter_);
}

// Entry by entry from 0; each call programs the palette at once, so the whole scale is in effect
// when entry 15 has been set.
void ColourScales::load(int scale) {
  for (int entry = 0; entry < kScaleEntries; ++entry) {
    const Rgb& rgb =
        kColourScales[static_cast<std::size_t>(entry)][static_cast<std::size_t>(scale - 1)];
    graphics_.grPalette(entry, rgb.red, rgb.green, rgb.blue);
  }
}

}  // namespace yomitas::viewer
