// The graphics driver: one entry, gdrvCall(code, block), that draws into the machine's graphics
// planes (pixel for pixel as the GRCG and the GDC would) and keeps the driver state (screen mode,
// pages, colours, palette, view port). It copies the caller's block and never writes it. Not
// re-entrant. The functions live in files by concern: entry and shared steps (graphics_driver.cpp),
// screen set-up (driver_screen.cpp), lines and boxes (driver_lines.cpp), characters
// (driver_kanji.cpp), and the pixel-at-a-time drawing the byte-wide code is held to
// (pixel_path.cpp).
#pragma once

#include <array>
#include <cstdint>

#include "graphics/display_timing.h"
#include "graphics/graphics_param_block.h"
#include "graphics/line_styles.h"
#include "platform/graphics_vram.h"
#include "platform/machine.h"

namespace yomitas::graphics {

// Inclusive device pixels, top-down. Every drawing function clips to it.
struct ViewPort {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = platform::GraphicsVram::kMaxX;
  int16_t y2 = platform::GraphicsVram::kMaxY;
  friend constexpr bool operator==(ViewPort, ViewPort) = default;
};

// A device point during clipping; 32 bits so that intersections of 16-bit lines fit.
struct DevicePoint {
  int32_t x = 0;
  int32_t y = 0;
  friend constexpr bool operator==(DevicePoint, DevicePoint) = default;
};

// The line the driver last drew, as the GDC's drawing engine would have been given it.
struct FigureParameters {
  uint8_t colour = 0;
  uint8_t operation = 0;  // 3: set
  DevicePoint start;
  DevicePoint end;
  LineStyle style = 0;
  uint8_t kind = 0;   // 1: line
  int32_t major = 0;  // dmaj: the larger of |dx| and |dy|
  int32_t minor = 0;  // dmin: the smaller
};

// How the driver writes the planes: eight pixels a byte, each plane's bits for a whole byte in
// one store (the path every front end uses), or one pixel at a time, the plain reference that the
// byte-wide code is tested against call for call.
enum class DrawingPath : uint8_t { kBytes, kPixels };

// One GRCG tile: the byte each plane 0..3 receives where a write's mask has a 1 bit.
using PlaneBytes = std::array<uint8_t, 4>;

// The character pattern buffer: a one-bit image of width_px x height_px, (width_px / 8) bytes per
// row, bit 7 of a row's first byte leftmost; 16 x 16 at most.
struct Glyph {
  int width_px = 0;
  int height_px = 0;
  std::array<uint8_t, 32> rows{};
};

class GraphicsDriver {
 public:
  explicit GraphicsDriver(platform::Machine& machine, DrawingPath path = DrawingPath::kBytes);

  void gdrvCall(uint16_t code, const GraphicsParamBlock& block);

  // Read-only views of the driver state, for the layers above and tests.
  const ViewPort& viewPort() const { return view_port_; }
  uint8_t foregroundColour() const { return foreground_; }
  uint8_t backgroundColour() const { return background_; }
  const std::array<uint16_t, 16>& livePalette() const { return live_palette_; }
  uint8_t screenMode() const { return screen_mode_; }
  uint8_t accessPage() const { return access_page_; }
  DrawingPath drawingPath() const { return path_; }

 private:
  // Entry and the steps the functions share (graphics_driver.cpp).
  void port(uint16_t number, uint8_t value);
  void port16(uint16_t number, uint16_t value);
  void gdcCommand(uint8_t command);
  void gdcParameter(uint8_t parameter);
  void waitIdle();
  void waitVsync(bool fifo_empty);
  uint8_t resolveColour(uint8_t colour);
  // The tile of a colour: 00h or FFh in each plane by the colour's bits 0..3.
  static constexpr PlaneBytes colourTile(uint8_t colour) {
    return {static_cast<uint8_t>(-(colour & 1)), static_cast<uint8_t>(-((colour >> 1) & 1)),
            static_cast<uint8_t>(-((colour >> 2) & 1)), static_cast<uint8_t>(-((colour >> 3) & 1))};
  }
  void grcgOff();
  uint8_t biosByte(uint32_t address) const;
  void setBiosByte(uint32_t address, uint8_t value);

  // Screen set-up, pages, palette and clearing (driver_screen.cpp).
  void gdInit();
  void gdScreen();
  void gdView();
  void gdPalette();
  void gdCls();
  void setScreen(uint8_t mode, uint8_t access_page, uint8_t display_control);
  void displayOff();
  void selectDisplay();
  void reprogramTiming(uint8_t flags2);
  void selectPages(uint8_t flags1, uint8_t flags2);
  void programPalette();

  // Lines and boxes (driver_lines.cpp).
  void gdLine();
  void lineKind(DevicePoint a, DevicePoint b, LineStyle& style);
  void boxOutline(DevicePoint a, DevicePoint b, LineStyle& style);
  void filledBox(DevicePoint a, DevicePoint b);
  bool tiledFill(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  void drawLine(DevicePoint from, DevicePoint to, LineStyle style);
  void prepareGdc(LineStyle style);
  void solidFill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);

  // Characters (driver_kanji.cpp).
  void gdKanji();
  bool loadGlyph(uint16_t code, Glyph& glyph) const;
  void romGlyph(uint8_t code, Glyph& glyph) const;
  void drawOneBitImage(int32_t x, int32_t y, const Glyph& glyph, uint8_t foreground,
                       uint8_t background, uint8_t mode);

  platform::Machine& machine_;
  DrawingPath path_ = DrawingPath::kBytes;
  GraphicsParamBlock block_{};  // the driver's own copy of the caller's block
  uint8_t screen_mode_ = 0;
  uint8_t screen_half_ = 0;   // which half of a 200-line screen; always 0 here
  uint8_t display_on_ = 0;    // the display control without bit 5; 1 means on
  uint8_t display_page_ = 0;  // bit 5 of the display control
  uint8_t access_page_ = 0;
  uint8_t foreground_ = 0;
  uint8_t background_ = 0;
  uint8_t plane_count_code_ = 0;  // 2: four planes
  bool grcg_usable_ = false;
  std::array<uint16_t, 16> live_palette_{};
  ViewPort view_port_{};
  uint8_t drawing_colour_ = 0;
  uint8_t drawing_operation_ = 0;  // 3: set
  uint8_t plane_mode_ = 0;         // colour, four planes, through the GRCG
  std::array<DisplayTimingSet, 3> timing_work_{};
  FigureParameters figure_{};
};

}  // namespace yomitas::graphics
