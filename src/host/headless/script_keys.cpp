/*
 * Turns script steps into key and mouse input on the machine, and keeps what must be finished at
 * later idles: the tapped scan codes, a clicked button, and the rest of a long text.
 * HeadlessRunner::pump calls releaseTapped first at each idle, so a tap is let go before a further
 * step is played.
 */
#include "host/headless/script_keys.h"

#include "host/keys/key_press.h"

namespace yomitas::host {
namespace {

// Joins one lambda per step type into a single visitor; a ScriptStep alternative that no handler
// accepts fails to compile.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

// True uses up the idle, so the program sees the release before the next press.
bool ScriptKeys::releaseTapped(platform::Machine& machine) {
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

bool ScriptKeys::typePending(platform::Machine& machine) {
  if (typed_.empty()) {
    return false;
  }
  // The rest of a long text goes in as the program takes keys; a program that took none since
  // the last idle loses it, as a full key buffer would.
  if (!typed_.keysTaken(machine.keyboard())) {
    // Still true after dropping the rest: the next step waits for another idle.
    typed_.clear();
    return true;
  }
  typed_.stuffWhatFits(machine.keyboard());
  return true;
}

bool ScriptKeys::play(const ScriptStep& step, platform::Machine& machine) {
  return std::visit(Overloaded{
                        [&](const TapKey& tap) {
                          // The modifier goes down before the key, so CTRL+A presses CTRL, then A;
                          // releaseTapped lets them go in that same order.
                          if (tap.withModifier()) {
                            pressKey(machine, tap.modifier, 0);
                            tapped_keys_.push_back(tap.modifier);
                          }
                          pressKey(machine, tap.scan, tap.character);
                          tapped_keys_.push_back(tap.scan);
                          return true;
                        },
                        [&](const TypeText& text) {
                          typed_.clear();
                          typed_.type(text.bytes, machine.keyboard());
                          return true;
                        },
                        [&](const HoldKey& hold) {
                          // Not added to tapped_keys_, so the key stays down past the next idle,
                          // until a step releases its scan code.
                          pressKey(machine, hold.scan, hold.character);
                          return true;
                        },
                        [&](const ReleaseKey& release) {
                          machine.keyboard().release(release.scan);
                          return true;
                        },
                        [&](const MouseClick& click) {
                          machine.mouse().setButtons(click.left, click.right);
                          mouse_clicked_ = true;
                          return true;
                        },
                        [&](const MouseMove& move) {
                          machine.mouse().movePixels(move.dx_px, move.dy_px);
                          return true;
                        },
                        [](const Wait&) { return false; },
                        [](const Snap&) { return false; },
                    },
                    step);
}

}  // namespace yomitas::host
