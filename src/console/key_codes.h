// Key codes as kbGetKey returns them: a special key is its scan code times 256 (ESC 0x1B00),
// a character its byte; STOP and COPY come from the held-key test. The event kinds and shift
// states returned beside a code are named here too, so every caller compares against one list.
#pragma once

#include <cstdint>

namespace yomitas::console {

// A 16-bit key code carried in a 32-bit integer whose high half is 0.
using KeyCode = int32_t;

inline constexpr KeyCode KEY_ESC = 0x1B00;
inline constexpr KeyCode KEY_RETURN = 0x1C00;
inline constexpr KeyCode KEY_BS = 0x0E00;
inline constexpr KeyCode KEY_TAB = 0x0F00;
inline constexpr KeyCode KEY_ROLLUP = 0x3600;
inline constexpr KeyCode KEY_ROLLDOWN = 0x3700;
inline constexpr KeyCode KEY_INS = 0x3800;
inline constexpr KeyCode KEY_DEL = 0x3900;
inline constexpr KeyCode KEY_UP = 0x3A00;
inline constexpr KeyCode KEY_LEFT = 0x3B00;
inline constexpr KeyCode KEY_RIGHT = 0x3C00;
inline constexpr KeyCode KEY_DOWN = 0x3D00;
inline constexpr KeyCode KEY_HOME = 0x3E00;
inline constexpr KeyCode KEY_HELP = 0x3F00;
inline constexpr KeyCode KEY_STOP = 0x6000;
inline constexpr KeyCode KEY_COPY = 0x6100;

// Event kinds.
inline constexpr int32_t kKindSpecial = 0;  // scan x 256, ESC, STOP, COPY or a mouse event
inline constexpr int32_t kKindByte = 1;     // a one-byte character
inline constexpr int32_t kKindLead = 2;     // first byte of a double-byte character
inline constexpr int32_t kKindTrail = 3;    // its second byte, on the next call

// Shift states.
inline constexpr int32_t kShiftNone = 0;
inline constexpr int32_t kShiftShift = 1;  // SHIFT, with or without CTRL
inline constexpr int32_t kShiftCtrl = 2;   // CTRL without SHIFT

}  // namespace yomitas::console
