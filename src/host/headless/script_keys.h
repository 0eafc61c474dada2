// The input steps of a key script (keys tapped, held and released, text typed, the mouse) played
// into the machine, and what they leave for the next idles: a tapped key and a mouse click are
// let go of at the next idle, and the rest of a long text goes in as the program takes keys. The
// headless runner and the page's script player both play a script's input through it; each
// moves its own clock for a WAIT and takes or ignores a SNAP.
#pragma once

#include <cstdint>
#include <vector>

#include "host/headless/key_script.h"
#include "host/keys/typed_text.h"
#include "platform/machine.h"

namespace yomitas::host {

class ScriptKeys {
 public:
  // Releases what the last step tapped or clicked; true when there was any.
  bool releaseTapped(platform::Machine& machine);
  // Types more of a text that did not fit in the key buffer; true while one is pending.
  bool typePending(platform::Machine& machine);
  // Plays an input step; false, and nothing done, for a WAIT or a SNAP.
  bool play(const ScriptStep& step, platform::Machine& machine);
  // Nothing tapped, clicked or left to type.
  bool settled() const { return tapped_keys_.empty() && !mouse_clicked_ && typed_.empty(); }

 private:
  std::vector<uint8_t> tapped_keys_;  // scan codes to release at the next idle
  bool mouse_clicked_ = false;
  TypedText typed_;  // typed bytes that did not fit in the key buffer yet
};

}  // namespace yomitas::host
