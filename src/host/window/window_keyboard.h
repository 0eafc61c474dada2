// The window's keyboard: SDL key and text events turned into PC-98 key presses, releases and
// typematic repeats. Keys of their own go by physical key (window_keys.h); a character key's text
// goes in with the JIS scan code of the character it typed; text from an input method arrives as
// Shift-JIS bytes, stuffed into the buffer as a front-end processor does: what does not fit waits
// and goes in, whole characters only, as the program takes keys.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>

#include "host/keys/typed_text.h"
#include "host/support/shift_jis.h"
#include "platform/machine.h"

namespace yomitas::host {

class WindowKeyboard {
 public:
  // Returns whether the event reached the machine.
  bool handle(const SDL_Event& event, platform::Machine& machine);
  // Puts in what fits of the text still waiting; returns whether any went in.
  bool typeWaiting(platform::Machine& machine);
  // The window lost the focus: nothing stays held.
  void releaseAll(platform::Machine& machine);

 private:
  bool keyDown(const SDL_KeyboardEvent& key, platform::Machine& machine);
  bool keyUp(const SDL_KeyboardEvent& key, platform::Machine& machine);
  bool text(const char* utf8, platform::Machine& machine);

  struct PendingKey {
    SDL_Scancode host = SDL_SCANCODE_UNKNOWN;
    bool repeat = false;
  };

  ShiftJisConverter converter_;
  std::map<SDL_Scancode, uint8_t> held_;  // host key -> the PC-98 scan code it holds down
  std::optional<PendingKey> pending_;     // a character key whose text comes next
  TypedText typed_;                       // input-method text that did not fit yet
};

}  // namespace yomitas::host
