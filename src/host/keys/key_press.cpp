/*
 * Records the key in the keyboard, then raises break or copy where it calls for one.
 */
#include "host/keys/key_press.h"

namespace yomitas::host {

namespace {

constexpr uint8_t kCtrlC = 0x03;

}  // namespace

void pressKey(platform::Machine& machine, uint8_t scan_code, uint8_t character) {
  machine.keyboard().press(scan_code, character);
  // Testing the character too catches 03h from a key other than STOP.
  if (scan_code == platform::scan::kStop || character == kCtrlC) {
    machine.raiseBreak();
  } else if (scan_code == platform::scan::kCopy) {
    machine.raiseCopy();
  }
}

}  // namespace yomitas::host
