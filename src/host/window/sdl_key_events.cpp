/*
 * Translates one SDL event into the host keyboard's own event: key presses, releases, typed text
 * and the loss of focus each have a counterpart, and the rest become HostOtherEvent. It keeps no
 * state between events. Key codes are passed on by a plain cast, which holds only while the two
 * numberings agree, so the build checks the named keys pair by pair.
 */
#include "host/window/sdl_key_events.h"

#include <string_view>

namespace yomitas::host {
namespace {

// SDL numbers its scancodes as the HID usages, so a scancode is passed on as it is.
static_assert(SDL_SCANCODE_RETURN == kHidReturn);
static_assert(SDL_SCANCODE_ESCAPE == kHidEscape);
static_assert(SDL_SCANCODE_BACKSPACE == kHidBackspace);
static_assert(SDL_SCANCODE_TAB == kHidTab);
static_assert(SDL_SCANCODE_F1 == kHidF1);
static_assert(SDL_SCANCODE_F2 == kHidF2);
static_assert(SDL_SCANCODE_F3 == kHidF3);
static_assert(SDL_SCANCODE_F4 == kHidF4);
static_assert(SDL_SCANCODE_F5 == kHidF5);
static_assert(SDL_SCANCODE_F6 == kHidF6);
static_assert(SDL_SCANCODE_F7 == kHidF7);
static_assert(SDL_SCANCODE_F8 == kHidF8);
static_assert(SDL_SCANCODE_F9 == kHidF9);
static_assert(SDL_SCANCODE_F10 == kHidF10);
static_assert(SDL_SCANCODE_F12 == kHidF12);
static_assert(SDL_SCANCODE_PRINTSCREEN == kHidPrintScreen);
static_assert(SDL_SCANCODE_PAUSE == kHidPause);
static_assert(SDL_SCANCODE_INSERT == kHidInsert);
static_assert(SDL_SCANCODE_HOME == kHidHome);
static_assert(SDL_SCANCODE_PAGEUP == kHidPageUp);
static_assert(SDL_SCANCODE_DELETE == kHidDelete);
static_assert(SDL_SCANCODE_END == kHidEnd);
static_assert(SDL_SCANCODE_PAGEDOWN == kHidPageDown);
static_assert(SDL_SCANCODE_RIGHT == kHidRight);
static_assert(SDL_SCANCODE_LEFT == kHidLeft);
static_assert(SDL_SCANCODE_DOWN == kHidDown);
static_assert(SDL_SCANCODE_UP == kHidUp);
// The keypad's Enter has a code of its own, apart from Return.
static_assert(SDL_SCANCODE_KP_ENTER == kHidKeypadEnter);
// In the HID tables these two are the henkan and muhenkan keys of a Japanese keyboard.
static_assert(SDL_SCANCODE_INTERNATIONAL4 == kHidInternational4);
static_assert(SDL_SCANCODE_INTERNATIONAL5 == kHidInternational5);
static_assert(SDL_SCANCODE_LCTRL == kHidLeftCtrl);
static_assert(SDL_SCANCODE_LSHIFT == kHidLeftShift);
static_assert(SDL_SCANCODE_RCTRL == kHidRightCtrl);
static_assert(SDL_SCANCODE_RSHIFT == kHidRightShift);

// usage tells the key by its place and letter by the layout: on a French keyboard the key in the
// place of Q gives the usage of Q with the letter 'a'. SDL's codes for letters are their
// lower-case ASCII values, so the cast is enough, and Shift does not change them. Other keys get
// '\0'.
HostKeyDown keyDown(const SDL_KeyboardEvent& key) {
  const SDL_Keycode sym = key.keysym.sym;
  return HostKeyDown{
      .usage = static_cast<HidUsage>(key.keysym.scancode),
      .repeat = key.repeat != 0,
      .ctrl = (key.keysym.mod & KMOD_CTRL) != 0,
      .letter = sym >= SDLK_a && sym <= SDLK_z ? static_cast<char>(sym) : '\0',
  };
}

// SDL ends a text with NUL within its fixed array.
std::string_view text(const SDL_TextInputEvent& event) {
  // The view is bounded by the array, so the search for NUL cannot run past it. The event is taken
  // by reference because the view points into it.
  const std::string_view whole(event.text, sizeof event.text);
  return whole.substr(0, whole.find('\0'));
}

}  // namespace

HostKeyEvent hostKeyEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return keyDown(event.key);
    case SDL_KEYUP:
      return HostKeyUp{static_cast<HidUsage>(event.key.keysym.scancode)};
    case SDL_TEXTINPUT:
      return HostText{text(event.text)};
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        return HostFocusLost{};
      }
      // Window events other than the loss of focus mean nothing to the keyboard.
      break;
    default:
      break;
  }
  return HostOtherEvent{};
}

}  // namespace yomitas::host
