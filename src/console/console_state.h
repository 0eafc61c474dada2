// The console layer's records: the text attribute, the text window, the one ConsoleState that
// every text operation shares, and the input state that kbGetKey keeps from call to call. Rows
// and columns are held counted from 0; the operations take and give them counted from 1.
#pragma once

#include <cstdint>

#include "console/key_codes.h"

namespace yomitas::console {

// The PC-98 text attribute byte (held in a 16-bit word whose high half is 0): bit 0 visible,
// 1 blink, 2 reverse, 3 underline, 4 always 0 here, 5-7 the colour (blue, red, green). Callers
// pass a colour 0..7 and attribute bits 0..7 (1 blink, 2 reverse, 4 underline).
struct TextAttribute {
  static constexpr uint16_t kVisible = 0x01;
  static constexpr uint16_t kBlink = 0x02;
  static constexpr uint16_t kReverse = 0x04;
  static constexpr uint16_t kUnderline = 0x08;
  static constexpr uint16_t kColourBits = 0xE0;
  static constexpr uint16_t kEffectBits = 0x0E;
  static constexpr uint16_t kPlain = 0x00E1;  // white, visible, no effects

  uint16_t value = kPlain;

  // Only the low 3 bits of a colour or of attribute bits count.
  static constexpr uint16_t colourField(int32_t colour) {
    return static_cast<uint16_t>((colour & 7) << 5);
  }
  static constexpr uint16_t effectField(int32_t bits) {
    return static_cast<uint16_t>((bits & 7) << 1);
  }
  constexpr int32_t colour() const { return (value >> 5) & 7; }
  constexpr int32_t effects() const { return (value >> 1) & 7; }

  friend constexpr bool operator==(TextAttribute, TextAttribute) = default;
};

// Limits scrolling and clearing, not where text may be written.
struct TextWindow {
  int16_t top = 0;
  int16_t bottom = 24;
  int16_t left = 0;
  int16_t right = 79;
  friend constexpr bool operator==(TextWindow, TextWindow) = default;
};

struct ConsoleState {
  uint8_t initialised = 0;  // 1 between conStart and conEnd
  uint8_t line_count = 20;  // 20 or 25
  TextWindow window;
  int16_t cursor_row = 0;  // where the next character goes
  int16_t cursor_column = 0;
  TextAttribute current;      // text written at the cursor
  TextAttribute positioned;   // text written at a given position; rebuilt by each such call
  TextAttribute erase;        // cleared cells; never changed
  int16_t output_device = 1;  // 1 text screen, 2 printer
  int16_t no_wrap = 0;        // 1 only while a positioned text is being written
};

// A row or column counted from 1, as the state holds it: counted from 0, in 16 bits. A value far
// outside the screen wraps as the program's 16-bit arithmetic did instead of overflowing.
constexpr int16_t heldFromOneBased(int32_t value) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) - 1u));
}

struct InputState {
  KeyCode last_key = 0;        // the code of the last event returned
  bool trail_pending = false;  // a lead byte was returned; its trail byte comes next
  int32_t shift = kShiftNone;  // shift state of the current wait
};

}  // namespace yomitas::console
