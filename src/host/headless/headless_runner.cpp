#include "host/headless/headless_runner.h"

#include <algorithm>

#include "host/keys/key_press.h"

namespace yomitas::host {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void HeadlessRunner::pump(platform::Machine& machine) {
  if (stop_requested_ && stop_requested_()) {
    throw platform::PowerOff();
  }
  if (releaseTapped(machine)) {
    return;
  }
  if (const auto deadline = machine.intervalTimer().deadlineMs()) {
    if (snapComesNext()) {
      playWithinWait(*deadline, machine);
    } else {
      clock_.advanceToMs(*deadline);
    }
    return;
  }
  if (typePending(machine)) {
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

// A WAIT moves the clock on within the timed wait, never past its end; the SNAP takes the screen
// as it stands.
void HeadlessRunner::playWithinWait(int64_t deadline_ms, platform::Machine& machine) {
  ScriptStep step = std::move(ahead_.front());
  ahead_.pop_front();
  ++played_;
  if (const auto* wait = std::get_if<Wait>(&step)) {
    clock_.advanceToMs(std::min(clock_.nowMs() + wait->ms, deadline_ms));
  } else {
    play(step, machine);
  }
}

bool HeadlessRunner::releaseTapped(platform::Machine& machine) {
  if (tapped_keys_.empty() && !mouse_clicked_) {
    return false;
  }
  for (const uint8_t scan_code : tapped_keys_) {
    machine.keyboard().release(scan_code);
  }
  tapped_keys_.clear();
  if (mouse_clicked_) {
    machine.mouse().setButtons(false, false);
    mouse_clicked_ = false;
  }
  return true;
}

bool HeadlessRunner::typePending(platform::Machine& machine) {
  if (typed_.empty()) {
    return false;
  }
  // The rest of a long text goes in as the program takes keys; a program that took none since
  // the last idle loses it, as a full key buffer would.
  if (!typed_.keysTaken(machine.keyboard())) {
    typed_.clear();
    return true;
  }
  typed_.stuffWhatFits(machine.keyboard());
  return true;
}

void HeadlessRunner::play(const ScriptStep& step, platform::Machine& machine) {
  std::visit(Overloaded{
                 [&](const TapKey& tap) {
                   if (tap.withModifier()) {
                     pressKey(machine, tap.modifier, 0);
                     tapped_keys_.push_back(tap.modifier);
                   }
                   pressKey(machine, tap.scan, tap.character);
                   tapped_keys_.push_back(tap.scan);
                 },
                 [&](const TypeText& text) {
                   typed_.clear();
                   typed_.type(text.bytes, machine.keyboard());
                 },
                 [&](const HoldKey& hold) { pressKey(machine, hold.scan, hold.character); },
                 [&](const ReleaseKey& release) { machine.keyboard().release(release.scan); },
                 [&](const MouseClick& click) {
                   machine.mouse().setButtons(click.left, click.right);
                   mouse_clicked_ = true;
                 },
                 [&](const MouseMove& move) { machine.mouse().movePixels(move.dx_px, move.dy_px); },
                 [&](const Wait& wait) { clock_.advanceMs(wait.ms); },
                 [&](const Snap& snap) { snap_(machine, snap.name); },
             },
             step);
}

}  // namespace yomitas::host
