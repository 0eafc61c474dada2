// Reset, key mode, poll and graphics mode of the mouse key source, in the order the mouse
// driver is called.
#include "console/mouse_key_source.h"

namespace yomitas::console {

void MouseKeySource::reset() {
  if (machine_.mouse().reset() != 0) {
    state_.present = 1;
  }
}

void MouseKeySource::keyMode() {
  if (state_.present == 0) {
    return;
  }
  auto& mouse = machine_.mouse();
  mouse.setRatio(state_.key_ratio_x, state_.key_ratio_y);
  mouse.setHorizontalRange(0, 639);
  mouse.setVerticalRange(0, 399);
  mouse.setPosition(state_.home_x, state_.home_y);
}

void MouseKeySource::graphicsMode() {
  if (state_.present == 0) {
    return;
  }
  auto& mouse = machine_.mouse();
  mouse.setHorizontalRange(state_.graphics_x_min, state_.graphics_x_max);
  mouse.setVerticalRange(state_.graphics_y_min, state_.graphics_y_max);
  mouse.setRatio(state_.graphics_ratio_x, state_.graphics_ratio_y);
}

std::optional<KeyCode> MouseKeySource::poll() {
  if (state_.present == 0) {
    return std::nullopt;
  }
  const platform::MouseReading reading = machine_.mouse().readState();
  state_.last_y = reading.y;
  // The left button wins over the right one; a click counts once the button is up again.
  if (reading.left != 0) {
    awaitRelease(true);
    return KEY_RETURN;
  }
  if (reading.right != 0) {
    awaitRelease(false);
    return KEY_ESC;
  }
  const int y = reading.y;
  const int home = state_.home_y;
  if (y > home && y - home >= state_.threshold) {
    return KEY_DOWN;
  }
  if (y < home && home - y >= state_.threshold) {
    return KEY_UP;
  }
  return std::nullopt;
}

void MouseKeySource::awaitRelease(bool left) {
  for (;;) {
    const platform::MouseReading reading = machine_.mouse().readState();
    if ((left ? reading.left : reading.right) == 0) {
      return;
    }
    machine_.idle();
  }
}

}  // namespace yomitas::console
