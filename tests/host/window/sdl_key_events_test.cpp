// SDL's events as the host keyboard's, with no display: SDL events built by hand translate to the
// physical key's usage, the repeat flag, CTRL and the letter, the text, focus loss, or nothing.
#include "host/window/sdl_key_events.h"

#include <gtest/gtest.h>

#include <cstring>

namespace yomitas::host {
namespace {

SDL_Event key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = KMOD_NONE,
              Uint8 repeat = 0) {
  SDL_Event event{};
  event.type = type;
  event.key.keysym.scancode = scancode;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  event.key.repeat = repeat;
  return event;
}

SDL_Event text(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event windowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

SDL_Event ofType(Uint32 type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

TEST(SdlKeyEvents, SdlEventsBecomeTheHostKeyboardsEvents) {
  const struct {
    const char* name;
    SDL_Event event;
    HostKeyEvent expected;
  } cases[] = {
      {"Page Down", key(SDL_KEYDOWN, SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN),
       HostKeyDown{.usage = 0x4E}},
      {"keypad Enter repeating", key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 1),
       HostKeyDown{.usage = 0x58, .repeat = true}},
      {"a letter up", key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w), HostKeyUp{0x1A}},
      {"a letter gives its letter", key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_q),
       HostKeyDown{.usage = 0x14, .letter = 'q'}},
      {"CTRL+C", key(SDL_KEYDOWN, SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL),
       HostKeyDown{.usage = 0x06, .ctrl = true, .letter = 'c'}},
      // On an AZERTY layout the key in Q's place types A.
      {"the layout's letter", key(SDL_KEYDOWN, SDL_SCANCODE_Q, SDLK_a, KMOD_RCTRL),
       HostKeyDown{.usage = 0x14, .ctrl = true, .letter = 'a'}},
      {"a digit is no letter", key(SDL_KEYDOWN, SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT),
       HostKeyDown{.usage = 0x1E}},
      {"text", text("Aあ"), HostText{"Aあ"}},
      {"focus lost", windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), HostFocusLost{}},
      {"another window event", windowEvent(SDL_WINDOWEVENT_EXPOSED), HostOtherEvent{}},
      {"an input method composing", ofType(SDL_TEXTEDITING), HostOtherEvent{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hostKeyEvent(c.event), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::host
