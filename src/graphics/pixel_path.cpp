// The pixel-at-a-time reference drawing; see pixel_path.h.
#include "graphics/pixel_path.h"

#include <cstdlib>

namespace yomitas::graphics::pixel_path {
namespace {

using platform::GraphicsVram;

// Modes 0 and 1 ignore the screen colour; a mode outside 0 to 3 is treated as XOR.
int combined(uint8_t mode, int source, int screen) {
  switch (mode) {
    case 0:
      return source;
    case 1:
      return ~source;
    case 2:
      return source | screen;
    case 3:
      return source & screen;
    default:
      return source ^ screen;
  }
}

}  // namespace

void line(GraphicsVram& vram, DevicePoint from, DevicePoint to, LineStyle style, uint8_t colour) {
  const int32_t dx = std::abs(to.x - from.x);
  const int32_t dy = std::abs(to.y - from.y);
  const int32_t step_x = to.x < from.x ? -1 : 1;
  const int32_t step_y = to.y < from.y ? -1 : 1;
  const bool x_major = dx >= dy;
  const int32_t major = x_major ? dx : dy;
  const int32_t minor = x_major ? dy : dx;
  int32_t x = from.x;
  int32_t y = from.y;
  // Twice the distance from the midpoint between two minor positions, doubled to stay in integers.
  // With dx = 5 and dy = 2 it runs -1, 3, -3, 1, -5, so y moves after pixels 1 and 3 and the line
  // ends exactly on `to`.
  int32_t error = 2 * minor - major;
  // Counting to major inclusive draws both ends, and a line whose ends coincide still gets one
  // pixel. The style is counted from `from`, so swapping the ends can change the pattern.
  for (int32_t i = 0; i <= major; ++i) {
    if (((style >> (15 - i % 16)) & 1) != 0) {
      vram.setPixel(x, y, colour);
    }
    if (error >= 0) {
      x += step_x;
      y += step_y;
      error += 2 * (minor - major);
    } else {
      x += x_major ? step_x : 0;
      y += x_major ? 0 : step_y;
      error += 2 * minor;
    }
  }
}

void box(GraphicsVram& vram, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
  for (int32_t y = y1; y <= y2; ++y) {
    for (int32_t x = x1; x <= x2; ++x) {
      vram.setPixel(x, y, colour);
    }
  }
}

void tiledBox(GraphicsVram& vram, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
              std::span<const uint8_t> tile, int rows, DevicePoint origin) {
  for (int32_t y = y1; y <= y2; ++y) {
    // % keeps the sign of its left side, so the box must not start above origin.y. The & 7 for
    // columns has no such limit: -1 gives 7, hence bit 0.
    const auto row = static_cast<std::size_t>((y - origin.y) % rows) * 4;
    for (int32_t x = x1; x <= x2; ++x) {
      const int bit = 7 - ((x - origin.x) & 7);
      int colour = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        colour |= ((tile[row + k] >> bit) & 1) << k;
      }
      vram.setPixel(x, y, colour);
    }
  }
}

void oneBitImage(GraphicsVram& vram, int32_t x, int32_t y, const Glyph& glyph, uint8_t foreground,
                 uint8_t background, uint8_t mode) {
  // Glyph rows are packed without padding, so width_px has to be a multiple of 8.
  const int row_bytes = glyph.width_px / 8;
  for (int r = 0; r < glyph.height_px; ++r) {
    for (int c = 0; c < glyph.width_px; ++c) {
      const int at = r * row_bytes + c / 8;
      const uint8_t byte = glyph.rows[static_cast<std::size_t>(at)];
      const bool set = ((byte >> (7 - c % 8)) & 1) != 0;
      // Read before the write below, because OR, AND and XOR need the old colour.
      const int screen = vram.pixel(vram.accessPage(), x + c, y + r);
      vram.setPixel(x + c, y + r, combined(mode, set ? foreground : background, screen));
    }
  }
}

void row(GraphicsVram& vram, int32_t y, int64_t start, std::span<const uint8_t> colours,
         int32_t first, int32_t last) {
  for (int32_t x = first; x <= last; ++x) {
    // colours[0] belongs to column start, so first must be at least start and last - start must be
    // below colours.size().
    vram.setPixel(x, y, colours[static_cast<std::size_t>(x - start)]);
  }
}

}  // namespace yomitas::graphics::pixel_path
