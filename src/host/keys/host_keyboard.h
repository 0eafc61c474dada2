// A host keyboard standing for the PC-98's, for every front end: host key and text events
// (host_key_events.h) turned into PC-98 key presses, releases and typematic repeats. Keys of
// their own go by physical key (physical_keys.h); a character key's text goes in with the JIS
// scan code of the character it typed; text from an input method arrives as Shift-JIS bytes,
// stuffed into the buffer as a front-end processor does: what does not fit waits and goes in,
// whole characters only, as the program takes keys. A key let go in the same pump it went down
// in stays down until the next pump: the program sees STOP and COPY only in the key-state table,
// so a quick tap would otherwise never reach it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "host/keys/host_key_events.h"
#include "host/keys/typed_text.h"
#include "host/support/shift_jis.h"
#include "platform/machine.h"

namespace yomitas::host {

class HostKeyboard {
 public:
  // Returns whether the event reached the machine.
  bool handle(const HostKeyEvent& event, platform::Machine& machine);
  // A new pump of the front end's events: lets go of the keys tapped in the last one; returns
  // whether any were.
  bool startPump(platform::Machine& machine);
  // Puts in what fits of the text still waiting; returns whether any went in.
  bool typeWaiting(platform::Machine& machine);

 private:
  bool keyDown(const HostKeyDown& key, platform::Machine& machine);
  bool keyUp(HidUsage usage, platform::Machine& machine);
  bool text(std::string_view utf8, platform::Machine& machine);
  void releaseAll(platform::Machine& machine);
  void down(platform::Machine& machine, HidUsage usage, uint8_t scan_code, uint8_t character);
  void letGo(platform::Machine& machine, uint8_t scan_code);

  struct PendingKey {
    HidUsage usage = 0;
    bool repeat = false;
  };

  ShiftJisConverter converter_;
  std::map<HidUsage, uint8_t> held_;   // host key -> the PC-98 scan code it holds down
  std::optional<PendingKey> pending_;  // a character key whose text comes next
  TypedText typed_;                    // input-method text that did not fit yet
  std::vector<uint8_t> pressed_;       // scan codes gone down in this pump
  std::vector<uint8_t> tapped_;        // and let go in it too, released at the next
};

}  // namespace yomitas::host
