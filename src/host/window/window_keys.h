// The host keys that stand for PC-98 keys of their own (not typed text), by physical key: the
// window's key map. Character keys are not here: their text arrives through SDL's text input
// and takes its scan code from the JIS layout.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>

#include "host/keys/named_keys.h"

namespace yomitas::host {

struct WindowKey {
  SDL_Scancode host = SDL_SCANCODE_UNKNOWN;
  uint8_t scan = 0;
  uint8_t character = 0;
};

inline constexpr WindowKey kWindowKeys[] = {
    {SDL_SCANCODE_RETURN, scan::kReturn, 0x0D},
    {SDL_SCANCODE_KP_ENTER, scan::kReturn, 0x0D},
    {SDL_SCANCODE_ESCAPE, scan::kEsc, 0x1B},
    {SDL_SCANCODE_BACKSPACE, scan::kBs, 0x08},
    {SDL_SCANCODE_TAB, scan::kTab, 0x09},
    {SDL_SCANCODE_UP, scan::kUp, 0x00},
    {SDL_SCANCODE_LEFT, scan::kLeft, 0x00},
    {SDL_SCANCODE_RIGHT, scan::kRight, 0x00},
    {SDL_SCANCODE_DOWN, scan::kDown, 0x00},
    {SDL_SCANCODE_INSERT, scan::kIns, 0x00},
    {SDL_SCANCODE_DELETE, scan::kDel, 0x00},
    {SDL_SCANCODE_HOME, scan::kHome, 0x00},
    {SDL_SCANCODE_END, scan::kHelp, 0x00},
    {SDL_SCANCODE_PAGEDOWN, scan::kRollUp, 0x00},
    {SDL_SCANCODE_PAGEUP, scan::kRollDown, 0x00},
    {SDL_SCANCODE_PAUSE, scan::kStop, 0x00},
    {SDL_SCANCODE_PRINTSCREEN, scan::kCopy, 0x00},
    {SDL_SCANCODE_F12, scan::kCopy, 0x00},
    {SDL_SCANCODE_F1, scan::kF1 + 0, 0x00},
    {SDL_SCANCODE_F2, scan::kF1 + 1, 0x00},
    {SDL_SCANCODE_F3, scan::kF1 + 2, 0x00},
    {SDL_SCANCODE_F4, scan::kF1 + 3, 0x00},
    {SDL_SCANCODE_F5, scan::kF1 + 4, 0x00},
    {SDL_SCANCODE_F6, scan::kF1 + 5, 0x00},
    {SDL_SCANCODE_F7, scan::kF1 + 6, 0x00},
    {SDL_SCANCODE_F8, scan::kF1 + 7, 0x00},
    {SDL_SCANCODE_F9, scan::kF1 + 8, 0x00},
    {SDL_SCANCODE_F10, scan::kF1 + 9, 0x00},
    {SDL_SCANCODE_INTERNATIONAL4, scan::kXfer, 0x00},  // Henkan
    {SDL_SCANCODE_INTERNATIONAL5, scan::kNfer, 0x00},  // Muhenkan
    {SDL_SCANCODE_LSHIFT, scan::kShift, 0x00},
    {SDL_SCANCODE_RSHIFT, scan::kShift, 0x00},
    {SDL_SCANCODE_LCTRL, scan::kCtrl, 0x00},
    {SDL_SCANCODE_RCTRL, scan::kCtrl, 0x00},
};

constexpr std::optional<WindowKey> findWindowKey(SDL_Scancode host) {
  for (const WindowKey& key : kWindowKeys) {
    if (key.host == host) {
      return key;
    }
  }
  return std::nullopt;
}

}  // namespace yomitas::host
