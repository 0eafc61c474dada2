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
  if (!deadline && typePending(machine)) {
    return true;
  }
  clock_.advanceToMs(*wait_until_ms_);
  wait_until_ms_.reset();
  return false;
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
