// The driver's drawing one pixel at a time (DrawingPath::kPixels): each routine visits the pixels
// of its figure in the plainest order and writes each through GraphicsVram::setPixel, with no
// shortcut. It is the reference the byte-wide code must match bit for bit, so it is kept simple
// rather than fast.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/graphics_driver.h"
#include "graphics/line_styles.h"
#include "platform/graphics_vram.h"

namespace yomitas::graphics::pixel_path {

// The line from `from` to `to`, both ends drawn, stepped along its major axis: pixel i is
// written in `colour` when style bit 15 - (i mod 16) is 1.
void line(platform::GraphicsVram& vram, DevicePoint from, DevicePoint to, LineStyle style,
          uint8_t colour);

// Every pixel of columns x1..x2 of rows y1..y2 in `colour`.
void box(platform::GraphicsVram& vram, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
         uint8_t colour);

// Every pixel of the box from a tile of `rows` rows of four plane bytes: pixel (x, y) takes, in
// plane k, bit 7 - ((x - origin.x) mod 8) of byte k of row (y - origin.y) mod rows.
void tiledBox(platform::GraphicsVram& vram, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              std::span<const uint8_t> tile, int rows, DevicePoint origin);

// The glyph at (x, y): a set glyph pixel stands for the foreground colour, a clear one for the
// background, and that colour's bits combine with the pixel's own by `mode` (0 PSET, 1 PRESET,
// 2 OR, 3 AND, 4 XOR).
void oneBitImage(platform::GraphicsVram& vram, int32_t x, int32_t y, const Glyph& glyph,
                 uint8_t foreground, uint8_t background, uint8_t mode);

// Pixels first..last of row y take the colours colours[x - start].
void row(platform::GraphicsVram& vram, int32_t y, int64_t start, std::span<const uint8_t> colours,
         int32_t first, int32_t last);

}  // namespace yomitas::graphics::pixel_path
