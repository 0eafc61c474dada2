// The graphics driver: one entry, gdrvCall(code, block), that draws into the machine's graphics
// planes through the GRCG and keeps the driver state (screen mode, pages, colours, palette,
// view port). It copies the caller's block and never writes it. Not re-entrant.
#pragma once

#include <array>
#include <cstdint>

#include "graphics/graphics_param_block.h"
#include "platform/machine.h"

namespace yomitas::graphics {

struct ViewPort {
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 639;
  int16_t y2 = 399;
  friend constexpr bool operator==(ViewPort, ViewPort) = default;
};

class GraphicsDriver {
 public:
  explicit GraphicsDriver(platform::Machine& machine);

  void gdrvCall(uint16_t code, const GraphicsParamBlock& block);

  // Read-only views of the driver state, for the layers above and tests.
  const ViewPort& viewPort() const;
  uint8_t foregroundColour() const;
  uint8_t backgroundColour() const;
  const std::array<uint16_t, 16>& livePalette() const;

  // (The state and the functions' private parts are the driver's own.)

 private:
  platform::Machine& machine_;
};

}  // namespace yomitas::graphics
