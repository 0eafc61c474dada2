// The host's physical keys as USB HID usages of the keyboard page (07h): the one numbering every
// front end can give, whatever its toolkit. SDL's scancodes are these usages, and a browser's
// KeyboardEvent.code names the same keys. Only the keys the key map below uses are named here.
#pragma once

#include <cstdint>

namespace yomitas::host {

using HidUsage = uint16_t;

inline constexpr HidUsage kHidReturn = 0x28;
inline constexpr HidUsage kHidEscape = 0x29;
inline constexpr HidUsage kHidBackspace = 0x2A;
inline constexpr HidUsage kHidTab = 0x2B;
inline constexpr HidUsage kHidF1 = 0x3A;
inline constexpr HidUsage kHidF2 = 0x3B;
inline constexpr HidUsage kHidF3 = 0x3C;
inline constexpr HidUsage kHidF4 = 0x3D;
inline constexpr HidUsage kHidF5 = 0x3E;
inline constexpr HidUsage kHidF6 = 0x3F;
inline constexpr HidUsage kHidF7 = 0x40;
inline constexpr HidUsage kHidF8 = 0x41;
inline constexpr HidUsage kHidF9 = 0x42;
inline constexpr HidUsage kHidF10 = 0x43;
inline constexpr HidUsage kHidF12 = 0x45;
inline constexpr HidUsage kHidPrintScreen = 0x46;
inline constexpr HidUsage kHidPause = 0x48;
inline constexpr HidUsage kHidInsert = 0x49;
inline constexpr HidUsage kHidHome = 0x4A;
inline constexpr HidUsage kHidPageUp = 0x4B;
inline constexpr HidUsage kHidDelete = 0x4C;
inline constexpr HidUsage kHidEnd = 0x4D;
inline constexpr HidUsage kHidPageDown = 0x4E;
inline constexpr HidUsage kHidRight = 0x4F;
inline constexpr HidUsage kHidLeft = 0x50;
inline constexpr HidUsage kHidDown = 0x51;
inline constexpr HidUsage kHidUp = 0x52;
inline constexpr HidUsage kHidKeypadEnter = 0x58;
inline constexpr HidUsage kHidInternational4 = 0x8A;  // Henkan
inline constexpr HidUsage kHidInternational5 = 0x8B;  // Muhenkan
inline constexpr HidUsage kHidLeftCtrl = 0xE0;
inline constexpr HidUsage kHidLeftShift = 0xE1;
inline constexpr HidUsage kHidRightCtrl = 0xE4;
inline constexpr HidUsage kHidRightShift = 0xE5;

}  // namespace yomitas::host
