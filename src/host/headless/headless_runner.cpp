#include "host/headless/headless_runner.h"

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
    clock_.advanceToMs(*deadline);
    return;
  }
  if (typePending(machine)) {
    return;
  }
  const auto step = used_up_ ? std::nullopt : steps_.next();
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
