// A fresh machine with the graphics, console and plot layers over it, for the tests of the
// package, the toolkit's panels and the viewer's drawing; plus readers of pixels in the call
// layer's coordinates (origin bottom-left, y upwards) and of text cells counted from 1.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "graphics/call_layer.h"
#include "graphics/graphics_driver.h"
#include "platform/machine.h"
#include "plot/plot_package.h"

namespace yomitas::plot::testing {

struct ScreenRig {
  explicit ScreenRig(const platform::MachineSettings& settings = {}) : machine(settings, clock) {}

  // page 0 or 1, as the hardware numbers them.
  int pixel(int page, int x, int y) const { return machine.graphicsVram().pixel(page, x, 399 - y); }
  uint16_t charAt(int row, int column) const {
    return machine.textVram().charWord((row - 1) * 80 + (column - 1));
  }
  uint16_t attrAt(int row, int column) const {
    return machine.textVram().attrWord((row - 1) * 80 + (column - 1)) & 0xFF;
  }

  platform::VirtualClock clock;
  platform::Machine machine;
  graphics::GraphicsDriver driver{machine};
  graphics::GraphicsCallLayer graphics{machine, driver};
  console::Console console{machine, driver};
  PlotPackage plot{console, graphics};
};

}  // namespace yomitas::plot::testing
