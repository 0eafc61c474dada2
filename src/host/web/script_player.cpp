#include "host/web/script_player.h"

#include <variant>

namespace yomitas::host {

bool ScriptPlayer::play(platform::Machine& machine) {
  if (keys_.releaseTapped(machine)) {
    return true;
  }
  if (machine.intervalTimer().deadlineMs()) {
    return false;  // the timed wait runs out on the clock first
  }
  if (keys_.typePending(machine)) {
    return true;
  }
  if (waiting_until_ms_) {
    if (machine.clock().nowMs() < *waiting_until_ms_) {
      return false;
    }
    waiting_until_ms_.reset();
  }
  if (next_ >= steps_.size()) {
    return false;
  }
  playStep(steps_[next_++], machine);
  return true;
}

// A WAIT is time that passes on the page's clock before the next step; a SNAP takes nothing.
void ScriptPlayer::playStep(const ScriptStep& step, platform::Machine& machine) {
  if (keys_.play(step, machine)) {
    return;
  }
  if (const auto* wait = std::get_if<Wait>(&step)) {
    waiting_until_ms_ = machine.clock().nowMs() + wait->ms;
  }
}

}  // namespace yomitas::host
