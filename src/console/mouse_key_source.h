// The mouse as a second keyboard while kbGetKey waits: a left click is RETURN, a right click
// ESC, a vertical move of 12 pixels from home an arrow key. Owns the MouseState; between waits
// the mouse is left in graphics mode (full screen, the faster ratio).
#pragma once

#include <cstdint>
#include <optional>

#include "console/key_codes.h"
#include "platform/graphics_vram.h"
#include "platform/machine.h"

namespace yomitas::console {

struct MouseState {
  int16_t present = 0;  // 1 once a reset has found the driver; never cleared
  int16_t key_ratio_x = 12;
  int16_t key_ratio_y = 12;
  int16_t home_x = 320;
  int16_t home_y = 200;
  int16_t last_y = 0;  // vertical position read by the last poll
  int16_t threshold = 12;
  int16_t graphics_x_min = 0;
  int16_t graphics_x_max = platform::GraphicsVram::kMaxX;
  int16_t graphics_y_min = 0;
  int16_t graphics_y_max = platform::GraphicsVram::kMaxY;
  int16_t graphics_ratio_x = 8;
  int16_t graphics_ratio_y = 8;
};

class MouseKeySource {
 public:
  explicit MouseKeySource(platform::Machine& machine) : machine_(machine) {}

  // INT 33h 00h; a non-zero answer marks the mouse present.
  void reset();
  // Ratio 12 x 12, the full screen as range and the mouse at home, so a wait starts from there.
  void keyMode();
  // One look at the mouse: a click (after its release) or a move far enough from home.
  std::optional<KeyCode> poll();
  void graphicsMode();

  const MouseState& state() const { return state_; }

 private:
  // Waits, idling the machine, until the given button is up.
  void awaitRelease(bool left);

  platform::Machine& machine_;
  MouseState state_;
};

}  // namespace yomitas::console
