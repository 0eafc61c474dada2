// The mouse driver (INT 33h, NEC function set) over the host's pointing device: button states,
// a position kept inside the set ranges, and the mickey-to-pixel ratio. The host feeds relative
// motion, either in mickeys (a real pointer) or in screen pixels (a key script).
#pragma once

#include <cstdint>
#include "platform/graphics_vram.h"

namespace yomitas::platform {

struct MouseReading {
  uint16_t left = 0;   // AX of function 03h: non-zero while down
  uint16_t right = 0;  // BX
  int16_t x = 0;       // CX
  int16_t y = 0;       // DX
};

class MouseDriver {
 public:
  explicit MouseDriver(bool installed) : installed_(installed) {}

  bool installed() const { return installed_; }
  // How often function 00h has been called, driver or not: a side-effect-free count for tests.
  uint32_t resetCalls() const { return reset_calls_; }

  // Function 00h: FFFFh when a driver is installed (and its state back to defaults), else 0.
  uint16_t reset();
  MouseReading readState() const;                             // 03h
  void setPosition(int16_t x, int16_t y);                     // 04h
  void setRatio(int16_t horizontal, int16_t vertical);        // 0Fh, mickeys per 8 pixels
  void setHorizontalRange(int16_t minimum, int16_t maximum);  // 10h
  void setVerticalRange(int16_t minimum, int16_t maximum);    // 11h

  // Host side.
  void moveMickeys(int dx, int dy);
  void movePixels(int dx, int dy);
  void setButtons(bool left, bool right);
  bool leftDown() const { return left_; }
  bool rightDown() const { return right_; }
  int ratioX() const { return ratio_x_; }
  int ratioY() const { return ratio_y_; }
  int16_t minX() const { return min_x_; }
  int16_t maxX() const { return max_x_; }
  int16_t minY() const { return min_y_; }
  int16_t maxY() const { return max_y_; }

 private:
  static int16_t clampTo(int value, int16_t lo, int16_t hi);
  void clampPosition();

  bool installed_;
  bool left_ = false;
  bool right_ = false;
  int x_ = 320;
  int y_ = 200;
  int16_t min_x_ = 0;
  int16_t max_x_ = GraphicsVram::kMaxX;
  int16_t min_y_ = 0;
  int16_t max_y_ = GraphicsVram::kMaxY;
  int ratio_x_ = 8;
  int ratio_y_ = 8;
  int residue_x_ = 0;  // mickeys not yet worth a whole pixel, so slow motion is not lost
  int residue_y_ = 0;
  uint32_t reset_calls_ = 0;
};

}  // namespace yomitas::platform
