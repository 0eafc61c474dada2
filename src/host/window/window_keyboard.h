// The window's keyboard: SDL key and text events turned into PC-98 key presses, releases and
// typematic repeats. Keys of their own go by physical key (window_keys.h); a character key's text
// goes in with the JIS scan code of the character it typed; text from an input method arrives as
// Shift-JIS bytes, stuffed into the buffer as a front-end processor does: what does not fit waits
// and goes in, whole characters only, as the program takes keys. A key let go in the same pump it
// went down in stays down until the next pump: the program sees STOP and COPY only in the
// key-state table, so a quick tap would otherwise never reach it.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>
#include <vector>

#include "host/keys/typed_text.h"
#include "host/support/shift_jis.h"
#include "platform/machine.h"

namespace yomitas::host {

class WindowKeyboard {
 public:
  // Returns whether the event reached the machine.
  bool handle(const SDL_Event& event, platform::Machine& machine);
  // A new pump: lets go of the keys tapped in the last one; returns whether any were.
  bool startPump(platform::Machine& machine);
  // Puts in what fits of the text still waiting; returns whether any went in.
  bool typeWaiting(platform::Machine& machine);
  // The window lost the focus: nothing stays held.
  void releaseAll(platform::Machine& machine);

 private:
  bool keyDown(const SDL_KeyboardEvent& key, platform::Machine& machine);
  bool keyUp(const SDL_KeyboardEvent& key, platform::Machine& machine);
  bool text(const char* utf8, platform::Machine& machine);
  void down(platform::Machine& machine, SDL_Scancode host, uint8_t scan_code, uint8_t character);
  void letGo(platform::Machine& machine, uint8_t scan_code);

  struct PendingKey {
    SDL_Scancode host = SDL_SCANCODE_UNKNOWN;
    bool repeat = false;
  };

  ShiftJisConverter converter_;
  std::map<SDL_Scancode, uint8_t> held_;  // host key -> the PC-98 scan code it holds down
  std::optional<PendingKey> pending_;     // a character key whose text comes next
  TypedText typed_;                       // input-method text that did not fit yet
  std::vector<uint8_t> pressed_;          // scan codes gone down in this pump
  std::vector<uint8_t> tapped_;           // and let go in it too, released at the next
};

}  // namespace yomitas::host
