// Keyboard input: kbGetKey's order of steps (trail byte, release wait, mouse preparation, the
// wait loop over the key buffer, the STOP/COPY group and the mouse), kbHit and kbFlush. Every
// pass that finds nothing lets the machine idle, so the host can deliver input.
#include "console/console.h"

#include "platform/sjis.h"

namespace yomitas::console {
namespace {

constexpr uint8_t kGroupStopCopy = 0x0C;  // INT 18h 04h group: 01h STOP, 02h COPY
constexpr uint8_t kGroupShift = 0x0E;     // 01h SHIFT, 10h CTRL
constexpr uint8_t kStopAlone = 0x01;
constexpr uint8_t kCopyAlone = 0x02;
constexpr uint8_t kShiftBit = 0x01;
constexpr uint8_t kCtrlBit = 0x10;

constexpr uint8_t kHighestDeliveredScan = 0x50;  // function keys and the like lie above
constexpr uint8_t kEscCharacter = 0x1B;
constexpr uint8_t kFirstPrintable = 0x20;

// Consecutive released readings that end the release wait.
constexpr int kReleasedReadings = 250;

// Keys that give one event however long they are held: the release wait swallows the
// auto-repeats the keyboard has queued meanwhile.
bool awaitsRelease(KeyCode key) {
  return key == KEY_ESC || key == KEY_RETURN || key == KEY_DEL || key == KEY_COPY ||
         key == KEY_HELP;
}

}  // namespace

void Console::kbGetKey(int32_t& kind, int32_t& shift, KeyCode& key) {
  if (input_.trail_pending) {
    // The second byte of a double-byte character, with no release wait or mouse poll between.
    key = machine_.readKey().character;
    kind = kKindTrail;
    shift = kShiftNone;
    input_.trail_pending = false;
  } else {
    if (awaitsRelease(input_.last_key)) {
      awaitRelease(input_.last_key);
    } else if (input_.last_key == KEY_STOP) {
      // A held STOP gives an event on every call. Time passes between two calls, and here time
      // only passes in idle(): without it a caller that ignores STOP would ask again and again
      // while the key could never be let go.
      machine_.idle();
    }
    if (mouseState().present == 0) {
      mouse_.reset();
    }
    mouse_.keyMode();
    waitForEvent(kind, shift, key);
  }
  input_.last_key = key;
  mouse_.graphicsMode();
}

void Console::waitForEvent(int32_t& kind, int32_t& shift, KeyCode& key) {
  for (;;) {
    input_.shift = readShiftState();
    if (machine_.keyboard().waiting()) {
      if (takeWaitingKey(kind, shift, key)) {
        return;
      }
      continue;  // a dropped key: look again at once
    }
    if (heldStopOrCopy(key)) {
      kind = kKindSpecial;
      shift = input_.shift;
      return;
    }
    if (const auto mouse_key = mouse_.poll()) {
      key = *mouse_key;
      kind = kKindSpecial;
      shift = input_.shift;
      return;
    }
    machine_.idle();
  }
}

void Console::awaitRelease(KeyCode last_key) {
  // ESC's code is 1B00h but its scan code is 00h; the others' codes are scan x 256.
  const auto scan = static_cast<uint8_t>(last_key == KEY_ESC ? 0x00 : last_key >> 8);
  auto& keyboard = machine_.keyboard();
  keyboard.flush();
  int released = 0;
  while (released < kReleasedReadings) {
    if (keyboard.held(scan)) {
      keyboard.flush();
      released = 0;
      machine_.idle();
    } else {
      ++released;
    }
  }
  keyboard.flush();
}

int32_t Console::readShiftState() const {
  const uint8_t group = machine_.keyboard().groupSense(kGroupShift);
  if ((group & kShiftBit) != 0) {
    return kShiftShift;
  }
  return (group & kCtrlBit) != 0 ? kShiftCtrl : kShiftNone;
}

bool Console::takeWaitingKey(int32_t& kind, int32_t& shift, KeyCode& key) {
  auto& keyboard = machine_.keyboard();
  const platform::KeyEntry entry = machine_.readKey();
  if (entry.character == kEscCharacter) {
    keyboard.flush();
    key = KEY_ESC;
    kind = kKindSpecial;
    shift = input_.shift;
    return true;
  }
  if (entry.scan > kHighestDeliveredScan) {
    keyboard.flush();
    return false;
  }
  if (entry.character < kFirstPrintable) {
    keyboard.flush();
    key = KeyCode{entry.scan} << 8;
    kind = kKindSpecial;
    shift = input_.shift;
    return true;
  }
  // A character: the buffer is kept, so a trail byte and typed-ahead characters stay waiting.
  key = entry.character;
  if (platform::isSjisLead(entry.character)) {
    kind = kKindLead;
    shift = kShiftNone;
    input_.trail_pending = true;
  } else {
    kind = kKindByte;
    shift = input_.shift;
  }
  return true;
}

bool Console::heldStopOrCopy(KeyCode& key) {
  // STOP and COPY together, or a function key of the same group, give nothing.
  const uint8_t group = machine_.keyboard().groupSense(kGroupStopCopy);
  if (group != kStopAlone && group != kCopyAlone) {
    return false;
  }
  machine_.keyboard().flush();
  key = group == kStopAlone ? KEY_STOP : KEY_COPY;
  return true;
}

void Console::kbHit(int32_t& state) const {
  const uint32_t hit = machine_.keyboard().waiting() ? 1u : 0u;
  state = static_cast<int32_t>((static_cast<uint32_t>(state) & ~0xFFu) | hit);
}

// A trail byte that the flush threw away will never come: without forgetting it, the next key
// pressed would be taken for it and lost to the caller.
void Console::kbFlush() {
  machine_.keyboard().flush();
  input_.trail_pending = false;
}

}  // namespace yomitas::console
