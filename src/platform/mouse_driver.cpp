/*
 * Holds the pointer state that the INT 33h functions and the host side share. Host motion arrives
 * as mickeys, scaled by the ratio, or as pixels added directly. Moves and range changes finish in
 * clampPosition(), so the position stays inside the ranges and fits the 16-bit fields of
 * readState().
 */
#include "platform/mouse_driver.h"

#include <algorithm>

namespace yomitas::platform {

uint16_t MouseDriver::reset() {
  ++reset_calls_;
  if (!installed_) {
    return 0;
  }
  // Saved first, because the assignment below replaces every field, the call count included.
  const bool left = left_;
  const bool right = right_;
  const uint32_t calls = reset_calls_;
  *this = MouseDriver(true);
  left_ = left;  // the buttons are the user's, not the driver's
  right_ = right;
  reset_calls_ = calls;
  return 0xFFFF;
}

MouseReading MouseDriver::readState() const {
  return MouseReading{static_cast<uint16_t>(left_ ? 0xFFFF : 0),
                      static_cast<uint16_t>(right_ ? 0xFFFF : 0), static_cast<int16_t>(x_),
                      static_cast<int16_t>(y_)};
}

void MouseDriver::setPosition(int16_t x, int16_t y) {
  x_ = x;
  y_ = y;
  // Drops fractions left from earlier motion, so they cannot nudge the new position.
  residue_x_ = residue_y_ = 0;
  clampPosition();
}

void MouseDriver::setRatio(int16_t horizontal, int16_t vertical) {
  // A ratio below 1 would divide by zero; the driver keeps the last usable one.
  if (horizontal >= 1)
    ratio_x_ = horizontal;
  if (vertical >= 1)
    ratio_y_ = vertical;
}

void MouseDriver::setHorizontalRange(int16_t minimum, int16_t maximum) {
  // Reversed bounds are put in order, since std::clamp needs lo <= hi.
  min_x_ = std::min(minimum, maximum);
  max_x_ = std::max(minimum, maximum);
  clampPosition();
}

void MouseDriver::setVerticalRange(int16_t minimum, int16_t maximum) {
  min_y_ = std::min(minimum, maximum);
  max_y_ = std::max(minimum, maximum);
  clampPosition();
}

void MouseDriver::moveMickeys(int dx, int dy) {
  // Clamp the input so a wild host delta cannot overflow the residue arithmetic.
  residue_x_ += std::clamp(dx, -100000, 100000) * 8;
  residue_y_ += std::clamp(dy, -100000, 100000) * 8;
  // At ratio 16, 3 mickeys make 24: one pixel, with 8 carried to the next call. The division must
  // precede the remainder, which overwrites the residue.
  x_ += residue_x_ / ratio_x_;
  y_ += residue_y_ / ratio_y_;
  residue_x_ %= ratio_x_;
  residue_y_ %= ratio_y_;
  clampPosition();
}

void MouseDriver::movePixels(int dx, int dy) {
  x_ += std::clamp(dx, -100000, 100000);
  y_ += std::clamp(dy, -100000, 100000);
  clampPosition();
}

void MouseDriver::setButtons(bool left, bool right) {
  left_ = left;
  right_ = right;
}

int16_t MouseDriver::clampTo(int value, int16_t lo, int16_t hi) {
  return static_cast<int16_t>(std::clamp<int>(value, lo, hi));
}

void MouseDriver::clampPosition() {
  x_ = clampTo(x_, min_x_, max_x_);
  y_ = clampTo(y_, min_y_, max_y_);
}

}  // namespace yomitas::platform
