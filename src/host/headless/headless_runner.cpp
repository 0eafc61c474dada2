#include "host/headless/headless_runner.h"

#include <algorithm>
#include <variant>

namespace yomitas::host {

void HeadlessRunner::pump(platform::Machine& machine) {
  if (stop_requested_ && stop_requested_()) {
    throw platform::PowerOff();
  }
  if (keys_.releaseTapped(machine)) {
    return;
  }
  if (waitOn(machine)) {
    return;
  }
  if (const auto deadline = machine.intervalTimer().deadlineMs()) {
    if (snapComesNext()) {
      playWithinWait(machine);
    } else {
      clock_.advanceToMs(*deadline);
    }
    return;
  }
  if (keys_.typePending(machine)) {
    return;
  }
  const auto step = used_up_ ? std::nullopt : nextStep();
  if (!step) {
    used_up_ = true;
    throw platform::PowerOff();
  }
  ++played_;
  play(*step, machine);
}

StepStream HeadlessRunner::listed(std::vector<ScriptStep> steps) {
  return StepStream([steps = std::move(steps), next = std::size_t{0}]() mutable {
    return next < steps.size() ? std::optional<ScriptStep>(std::move(steps[next++])) : std::nullopt;
  });
}

std::optional<ScriptStep> HeadlessRunner::nextStep() {
  if (!ahead_.empty()) {
    ScriptStep step = std::move(ahead_.front());
    ahead_.pop_front();
    return step;
  }
  return ahead_ended_ ? std::nullopt : steps_.next();
}

// Whether the next steps are a SNAP, or WAITs and then a SNAP: those are played during a timed
// wait, so that a script can take the screen while a message stands on it. A longer run of WAITs
// than this is read ahead no further and waits for the wait's end, as every other step does.
bool HeadlessRunner::snapComesNext() {
  constexpr std::size_t kMostWaitsAhead = 64;
  for (std::size_t k = 0; k <= kMostWaitsAhead; ++k) {
    if (k == ahead_.size()) {
      if (ahead_ended_) {
        return false;
      }
      auto step = steps_.next();
      if (!step) {
        ahead_ended_ = true;
        return false;
      }
      ahead_.push_back(std::move(*step));
    }
    if (std::holds_alternative<Snap>(ahead_[k])) {
      return true;
    }
    if (!std::holds_alternative<Wait>(ahead_[k])) {
      return false;
    }
  }
  return false;
}

// The WAITs before the SNAP are played at once: together they set the moment the clock moves
// on to, through as many timed waits as end before it, and the SNAP is taken at that moment.
void HeadlessRunner::playWithinWait(platform::Machine& machine) {
  int64_t waited_ms = 0;
  while (const auto* wait = std::get_if<Wait>(&ahead_.front())) {
    waited_ms += wait->ms;
    ahead_.pop_front();
    ++played_;
  }
  if (waited_ms > 0) {
    wait_until_ms_ = clock_.nowMs() + waited_ms;
    waitOn(machine);
    return;
  }
  ScriptStep snap = std::move(ahead_.front());
  ahead_.pop_front();
  ++played_;
  play(snap, machine);
}

// While the WAITs before a SNAP are still running, each idle moves the clock to the end of the
// timed wait that ends first, or, with none before the moment they set, to that moment; the rest
// of a typed text goes in meanwhile, as the program takes it. True while they run.
bool HeadlessRunner::waitOn(platform::Machine& machine) {
  if (!wait_until_ms_) {
    return false;
  }
  const auto deadline = machine.intervalTimer().deadlineMs();
  if (deadline && *deadline <= *wait_until_ms_) {
    clock_.advanceToMs(*deadline);
    return true;
  }
  if (!deadline && keys_.typePending(machine)) {
    return true;
  }
  clock_.advanceToMs(*wait_until_ms_);
  wait_until_ms_.reset();
  return false;
}

void HeadlessRunner::play(const ScriptStep& step, platform::Machine& machine) {
  if (keys_.play(step, machine)) {
    return;
  }
  if (const auto* wait = std::get_if<Wait>(&step)) {
    clock_.advanceMs(wait->ms);
  } else if (const auto* snap = std::get_if<Snap>(&step)) {
    snap_(machine, snap->name);
  }
}

}  // namespace yomitas::host
