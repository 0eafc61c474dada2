// The graphics call layer: the drawing routines the application and the library packages call
// (grScreen ... grPixelRow). It keeps the current position, colour and line style and the last
// view port, converts bottom-up y to the driver's 399 - y, and fills one GraphicsParamBlock for
// gdrvCall. Its 32-byte hatch TileBuffer lives in machine memory, placed there at construction,
// since the driver reads a tile through a far pointer. grPixelRow writes the planes directly.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graphics/graphics_driver.h"
#include "graphics/graphics_param_block.h"
#include "graphics/line_styles.h"
#include "platform/graphics_vram.h"
#include "platform/machine.h"

namespace yomitas::graphics {

// The hatch tile as the driver reads it: 8 rows of 4 bytes, byte k of a row for plane k.
using TileBuffer = std::array<uint8_t, 32>;

// The view port as grView last gave it: x ordered, y converted to device rows and ordered, both
// compared as unsigned 16-bit numbers.
struct LayerViewPort {
  uint16_t x1 = 0;
  uint16_t x2 = platform::GraphicsVram::kMaxX;
  uint16_t y1 = 0;
  uint16_t y2 = platform::GraphicsVram::kMaxY;
  friend constexpr bool operator==(LayerViewPort, LayerViewPort) = default;
};

// What grScreen was last given: the access page (page - 1) and the display value (0 off, 1 page 0,
// 2 page 1), which the screen hard copy reads to know what is shown.
struct ScreenSetting {
  int32_t access_page = 0;
  int32_t display = 0;
  friend constexpr bool operator==(ScreenSetting, ScreenSetting) = default;
};

// The tile of hatch pattern `pattern` (1..16) in the planes switched on (index 0 blue .. 3
// intensity); the other planes' bytes are 00h.
TileBuffer hatchTile(int pattern, const std::array<bool, 4>& planes_on);

// Palette entry 15, white in the palette the driver sets at start-up.
inline constexpr int32_t kPaletteWhite = 15;

class GraphicsCallLayer {
 public:
  GraphicsCallLayer(platform::Machine& machine, GraphicsDriver& driver);

  void grScreen(int32_t page, int32_t display);
  void grView(int32_t x1, int32_t x2, int32_t y1, int32_t y2);
  void grPalette(int32_t index, int32_t r, int32_t g, int32_t b);
  void grCls(int32_t mode);
  void grClearGraphics();
  void grColor(int32_t colour);
  void grLineStyle(int32_t n);
  void grMove(int32_t x, int32_t y);
  void grLineTo(int32_t x, int32_t y);
  void grWhere(int32_t& x, int32_t& y) const;
  void grBox(int32_t x1, int32_t x2, int32_t y1, int32_t y2);
  void grBoxFill(int32_t x1, int32_t x2, int32_t y1, int32_t y2);
  void grBoxHatch(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t colour, int32_t pattern,
                  int32_t r, int32_t g, int32_t b, int32_t i);
  // character: the character's bytes in text order (one for kinds 1 and 2, two otherwise).
  void grKanji(int32_t x, int32_t y, std::span<const uint8_t> character, int32_t kind,
               int32_t mode);
  // colours: one colour byte per pixel; count pixels are written (at most colours.size()).
  void grPixelRow(int32_t x, int32_t y, std::span<const uint8_t> colours, int32_t count);

  const ScreenSetting& screenSetting() const { return screen_; }
  const LayerViewPort& view() const { return view_; }
  uint8_t colour() const { return colour_; }
  LineStyle lineStyle() const { return style_; }
  platform::FarPointer tileAddress() const { return tile_at_; }

 private:
  void call(uint16_t code);
  void setLineBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2, uint8_t kind);

  platform::Machine& machine_;
  GraphicsDriver& driver_;
  LayerViewPort view_{};
  ScreenSetting screen_{};
  uint8_t colour_ = 7;
  uint16_t x_ = 0;  // current position, device coordinates (y already converted)
  uint16_t y_ = 0;
  LineStyle style_ = kSolidStyle;
  GraphicsParamBlock block_{};
  platform::FarPointer tile_at_{};
};

}  // namespace yomitas::graphics
