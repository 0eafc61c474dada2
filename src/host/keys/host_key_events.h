// What a front end tells the keyboard (host_keyboard.h) of its host's keys, in no toolkit's
// terms: each front end turns its own events into these, and the keyboard does the rest. A text's
// bytes belong to the front end's event and are read only while it is handled.
#pragma once

#include <string_view>
#include <variant>

#include "host/keys/hid_usages.h"

namespace yomitas::host {

// A physical key going down, or repeating at the host's typematic rate while held.
struct HostKeyDown {
  HidUsage usage = 0;
  bool repeat = false;
  bool ctrl = false;  // CTRL held
  // The letter a to z the host's layout puts on the key, else 0. With CTRL held a host gives no
  // text, so this is how a CTRL+letter is known.
  char letter = 0;
  friend bool operator==(const HostKeyDown&, const HostKeyDown&) = default;
};

struct HostKeyUp {
  HidUsage usage = 0;
  friend bool operator==(const HostKeyUp&, const HostKeyUp&) = default;
};

// Text the host typed, in UTF-8: a character key's own character, which follows its key-down at
// once, or what an input method composed.
struct HostText {
  std::string_view utf8;
  friend bool operator==(const HostText&, const HostText&) = default;
};

// The front end lost the keyboard's focus: the host will not say which keys go up.
struct HostFocusLost {
  friend bool operator==(const HostFocusLost&, const HostFocusLost&) = default;
};

// Any other event the front end passes on (an input method's composition, say): a key's text
// that has not come by now is not coming.
struct HostOtherEvent {
  friend bool operator==(const HostOtherEvent&, const HostOtherEvent&) = default;
};

using HostKeyEvent = std::variant<HostKeyDown, HostKeyUp, HostText, HostFocusLost, HostOtherEvent>;

}  // namespace yomitas::host
