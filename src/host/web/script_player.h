// A key script from the page's address, played into the machine as its opening keys the way the
// headless runner plays one, but on the page's real clock: one step at each idle, what was tapped
// released at the next, nothing during a timed wait (a beep, a message), a WAIT as time that
// passes before the next step. SNAP takes nothing here: the page shows the screen as it stands.
// At the script's end the page stays live for the person's own keys.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/headless/key_script.h"
#include "host/headless/script_keys.h"
#include "platform/machine.h"

namespace yomitas::host {

class ScriptPlayer {
 public:
  explicit ScriptPlayer(std::vector<ScriptStep> steps = {}) : steps_(std::move(steps)) {}

  // At an idle: plays what is due; returns whether the machine got anything.
  bool play(platform::Machine& machine);
  // When a WAIT ends, if the player waits for one.
  std::optional<int64_t> wakeAtMs() const { return waiting_until_ms_; }
  // Every step played and let go of.
  bool done() const { return next_ >= steps_.size() && keys_.settled(); }

 private:
  void playStep(const ScriptStep& step, platform::Machine& machine);

  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
  ScriptKeys keys_;
  std::optional<int64_t> waiting_until_ms_;
};

}  // namespace yomitas::host
