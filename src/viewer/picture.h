// What the viewer shows of an image on the graphics screen: the picture, translated row by row
// through the display lookup table and written straight into the planes; the scale with the
// window's lower end, level and upper end; and the "MAX COUNTS=" line above the picture.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/call_layer.h"
#include "ui/panels.h"
#include "viewer/count_image.h"
#include "viewer/display_lut.h"

namespace yomitas::viewer {

class Picture {
 public:
  Picture(graphics::GraphicsCallLayer& graphics, ui::Panels& panels)
      : graphics_(graphics), panels_(panels) {}

  // Image row j at y1 - j, from the top row down, a dotted progress line one row ahead of it.
  // Leaves the view port on the picture rectangle, colour 0 and the solid line style.
  void DrawImage(const CountImage& image, const DisplayLut& lut, int32_t x0, int32_t x1, int32_t y0,
                 int32_t y1);
  // The scale 44 pixels left of the picture: the lower end at y0, the upper at y1 and the level
  // at its proportional place. Leaves the view port on the scale area, colour 15, style solid.
  void DrawScale(int32_t x0, int32_t y0, int32_t y1, int32_t level, int32_t width);
  // "MAX COUNTS=" and the maximum in five places, in the strip x0..x1 just above y1. Leaves the
  // view port on that strip.
  void ShowMaxCounts(int32_t x0, int32_t x1, int32_t y1, int32_t maxCount);

 private:
  void scaleMark(int32_t x0, int32_t y, int32_t value);

  graphics::GraphicsCallLayer& graphics_;
  ui::Panels& panels_;
  std::array<uint8_t, kImageSide> image_row_{};   // the image row being drawn
  std::array<uint8_t, kImageSide> colour_row_{};  // its colour indices
};

}  // namespace yomitas::viewer
