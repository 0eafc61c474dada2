// SDL's keyboard events as the host keyboard's (host/keys/host_key_events.h): all the window
// does of the keyboard itself. SDL's scancodes are the HID usages the keys room numbers keys by.
#pragma once

#include <SDL.h>

#include "host/keys/host_key_events.h"

namespace yomitas::host {

// A text's bytes are those of the SDL event, read while it lives.
HostKeyEvent hostKeyEvent(const SDL_Event& event);

}  // namespace yomitas::host
