#include "host/web/script_player.h"

#include "host/keys/key_press.h"

namespace yomitas::host {
namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

bool ScriptPlayer::play(platform::Machine& machine) {
  if (releaseTapped(machine)) {
    return true;
  }
  if (machine.intervalTimer().deadlineMs()) {
    return false;  // the timed wait runs out on the clock first
  }
  if (typePending(machine)) {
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

bool ScriptPlayer::releaseTapped(platform::Machine& machine) {
  if (tapped_.empty() && !clicked_) {
    return false;
  }
  for (const uint8_t scan_code : tapped_) {
    machine.keyboard().release(scan_code);
  }
  tapped_.clear();
  if (clicked_) {
    machine.mouse().setButtons(false, false);
    clicked_ = false;
  }
  return true;
}

// The rest of a long text goes in as the program takes keys, as the headless runner types it.
bool ScriptPlayer::typePending(platform::Machine& machine) {
  if (typed_.empty()) {
    return false;
  }
  if (!typed_.keysTaken(machine.keyboard())) {
    typed_.clear();
    return true;
  }
  typed_.stuffWhatFits(machine.keyboard());
  return true;
}

void ScriptPlayer::playStep(const ScriptStep& step, platform::Machine& machine) {
  std::visit(Overloaded{
                 [&](const TapKey& tap) {
                   if (tap.withModifier()) {
                     pressKey(machine, tap.modifier, 0);
                     tapped_.push_back(tap.modifier);
                   }
                   pressKey(machine, tap.scan, tap.character);
                   tapped_.push_back(tap.scan);
                 },
                 [&](const TypeText& text) {
                   typed_.clear();
                   typed_.type(text.bytes, machine.keyboard());
                 },
                 [&](const HoldKey& hold) { pressKey(machine, hold.scan, hold.character); },
                 [&](const ReleaseKey& release) { machine.keyboard().release(release.scan); },
                 [&](const MouseClick& click) {
                   machine.mouse().setButtons(click.left, click.right);
                   clicked_ = true;
                 },
                 [&](const MouseMove& move) { machine.mouse().movePixels(move.dx_px, move.dy_px); },
                 [&](const Wait& wait) { waiting_until_ms_ = machine.clock().nowMs() + wait.ms; },
                 [](const Snap&) {},
             },
             step);
}

}  // namespace yomitas::host
