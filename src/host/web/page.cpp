/*
 * Joins the machine to a browser page, one call of pump at a time. A pump passes the buzzer's
 * state out, feeds script and page input to the machine, draws the frame if it changed, and waits
 * for the page only when nothing was delivered. Fields remember what the page was last told, so
 * that the buzzer, the count of held keys and the shown picture go out only on a change.
 */
#include "host/web/page.h"

#include <algorithm>

#include "host/web/browser_keys.h"

namespace yomitas::host {
namespace {

// Caps each wait, even when no timer, script or blink asks for an earlier wake.
constexpr int64_t kLongestWaitMs = 1000;

// For a key down, a is the repeat flag, b is Ctrl and c the letter, kept only from 'a' to 'z': 'A'
// becomes '\0'. Nothing is returned for an unknown key code, which handle then keeps from the
// keyboard, whereas other kinds still reach it as HostOtherEvent.
std::optional<HostKeyEvent> keyEvent(const page::Event& event) {
  switch (event.kind) {
    case page::EventKind::kKeyDown:
      if (const auto usage = hidUsageOfCode(event.text)) {
        return HostKeyDown{
            .usage = *usage,
            .repeat = event.a != 0,
            .ctrl = event.b != 0,
            .letter = event.c >= 'a' && event.c <= 'z' ? static_cast<char>(event.c) : '\0'};
      }
      return std::nullopt;
    case page::EventKind::kKeyUp:
      if (const auto usage = hidUsageOfCode(event.text)) {
        return HostKeyUp{*usage};
      }
      return std::nullopt;
    case page::EventKind::kText:
      return HostText{event.text};
    case page::EventKind::kFocusLost:
      return HostFocusLost{};
    default:
      return HostOtherEvent{};
  }
}

}  // namespace

void Page::pump(platform::Machine& machine) {
  const bool sounding = machine.buzzer().sounding();
  if (sounding != buzzer_on_) {
    page::buzzer(sounding);
    buzzer_on_ = sounding;
  }
  bool delivered = keyboard_.startPump(machine) || releaseClicked(machine);
  // The call stands left of || so that it runs even when something was already delivered; the
  // lines below do the same.
  delivered = keyboard_.typeWaiting(machine) || delivered;
  delivered = script_.play(machine) || delivered;
  if (!script_reported_ && script_.done()) {
    page::scriptDone();
    script_reported_ = true;
  }
  delivered = takeEvents(machine) || delivered;
  presentIfChanged(machine);
  // Input went in, so the program gets its turn to read it before any wait.
  if (delivered) {
    return;
  }
  const bool quiet =
      !machine.intervalTimer().deadlineMs() && script_.done() && machine.keyboard().size() == 0;
  // The wait may have ended on an event or crossed a blink phase, so events are taken and the
  // frame checked once more.
  page::waitForEvent(waitBudgetMs(machine), quiet);
  takeEvents(machine);
  presentIfChanged(machine);
}

bool Page::takeEvents(platform::Machine& machine) {
  bool delivered = false;
  while (const auto event = page::takeEvent()) {
    delivered = handle(*event, machine) || delivered;
  }
  // Only the number of held keys is compared: one key let go and another pressed within the same
  // call reports nothing.
  int held = 0;
  for (int scan_code = 0; scan_code < 0x80; ++scan_code) {
    held += machine.keyboard().held(static_cast<uint8_t>(scan_code)) ? 1 : 0;
  }
  if (held != held_keys_) {
    page::heldKeys(held);
    held_keys_ = held;
  }
  return delivered;
}

bool Page::handle(const page::Event& event, platform::Machine& machine) {
  // Any event ends the dump view, even a mouse move; kShowAsDumps sets it again below.
  as_dumps_ = false;
  switch (event.kind) {
    case page::EventKind::kFocusLost:
      mouse_left_ = mouse_right_ = release_due_ = false;
      machine.mouse().setButtons(false, false);
      // Goes on to keyEvent, since the keyboard must hear of the lost focus too.
      break;
    case page::EventKind::kMouseMove:
    case page::EventKind::kMouseButtons:
    case page::EventKind::kMouseLeft:
      return mouse(event, machine);
    case page::EventKind::kSaveScreen:
      compose(machine, FrameComposer::Phase{true, false});  // as the window's Alt+S saves it
      page::saveScreen(frame_);
      shown_ = Shown{};  // the canvas shows what it showed, but the frame buffer does not
      return false;
    case page::EventKind::kShowAsDumps:
      as_dumps_ = true;
      return false;
    default:
      break;
  }
  const auto key = keyEvent(event);
  return key && keyboard_.handle(*key, machine);
}

// Positions on the screen's dots; their differences are the motion, fed as mickeys so that the
// driver's ratio applies as on the machine (as the window does).
bool Page::mouse(const page::Event& event, platform::Machine& machine) {
  if (event.kind == page::EventKind::kMouseLeft) {
    // The next move then only records a position, so a pointer coming back elsewhere causes no
    // jump.
    mouse_known_ = false;
    return false;
  }
  if (event.kind == page::EventKind::kMouseMove) {
    if (mouse_known_) {
      machine.mouse().moveMickeys(event.a - mouse_x_, event.b - mouse_y_);
    }
    mouse_x_ = event.a;
    mouse_y_ = event.b;
    mouse_known_ = true;
    return true;
  }
  const bool left = event.a != 0;
  const bool right = event.b != 0;
  // Latches a press until releaseClicked clears it. Down and up in one pump leave left false but
  // pressed_left_ true, so the machine sees the button down and release_due_ is set.
  pressed_left_ = pressed_left_ || (left && !mouse_left_);
  pressed_right_ = pressed_right_ || (right && !mouse_right_);
  mouse_left_ = left;
  mouse_right_ = right;
  // A button let go in the pump it went down in stays down until the next, as a key does: the
  // program polls the buttons, and a quick click would otherwise never reach it.
  const bool shown_left = left || pressed_left_;
  const bool shown_right = right || pressed_right_;
  release_due_ = shown_left != left || shown_right != right;
  machine.mouse().setButtons(shown_left, shown_right);
  return true;
}

// Gives the machine the true button state after a click that was held over. Returning true keeps
// that pump from waiting, so the program can see the release.
bool Page::releaseClicked(platform::Machine& machine) {
  pressed_left_ = pressed_right_ = false;
  if (!release_due_) {
    return false;
  }
  release_due_ = false;
  machine.mouse().setButtons(mouse_left_, mouse_right_);
  return true;
}

bool Page::blinks(const platform::Machine& machine) {
  const auto& text = machine.textVram();
  // The cells are searched again only when the text's generation changes; the cursor is asked
  // about each time.
  if (text.generation() != blink_checked_generation_) {
    any_blinking_ = FrameComposer::anyBlinking(text);
    blink_checked_generation_ = text.generation();
  }
  return any_blinking_ || text.cursorVisible();
}

int Page::waitBudgetMs(platform::Machine& machine) {
  const int64_t now_ms = machine.clock().nowMs();
  int64_t budget_ms = kLongestWaitMs;
  if (const auto deadline = machine.intervalTimer().deadlineMs()) {
    // A deadline already past gives 0, not a negative wait: at 5000 ms, a deadline of 5120 gives
    // 120 and one of 4990 gives 0.
    budget_ms = std::min(budget_ms, std::max<int64_t>(0, *deadline - now_ms));
  }
  if (const auto wake = script_.wakeAtMs()) {
    budget_ms = std::min(budget_ms, std::max<int64_t>(0, *wake - now_ms));
  }
  if (blinks(machine) && !as_dumps_) {
    // The time left until the phase next flips; the dump view is steady and needs no such wake.
    budget_ms = std::min(budget_ms, kBlinkHalfPeriodMs - now_ms % kBlinkHalfPeriodMs);
  }
  return static_cast<int>(budget_ms);
}

void Page::presentIfChanged(const platform::Machine& machine) {
  const auto& text = machine.textVram();
  // Held at true when nothing blinks, so that the passing clock alone does not make the frame
  // count as changed.
  const bool blink_on =
      as_dumps_ || !blinks(machine) || (machine.clock().nowMs() / kBlinkHalfPeriodMs) % 2 == 0;
  const Shown now{text.generation(),
                  machine.graphicsVram().generation(),
                  text.cursorOffset(),
                  text.cursorVisible(),
                  text.lineCount(),
                  blink_on,
                  as_dumps_};
  if (now == shown_) {
    return;
  }
  // The dumps show blinking cells on and no cursor; the window blinks both in one phase.
  compose(machine,
          as_dumps_ ? FrameComposer::Phase{true, false} : FrameComposer::Phase{blink_on, blink_on});
  page::showFrame(frame_);
  shown_ = now;
}

// Showing and saving share frame_, so each composition overwrites the last; that is why a save
// also resets shown_.
void Page::compose(const platform::Machine& machine, FrameComposer::Phase phase) {
  composer_.compose(machine, FrameComposer::Frame(frame_.data(), frame_.size()), phase);
}

}  // namespace yomitas::host
