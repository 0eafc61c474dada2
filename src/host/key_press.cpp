/*
 * Records a key press in the machine's keyboard first, then raises break for STOP or copy for
 * COPY.
 */
#include "host/key_press.h"

namespace yomitas::host {

void pressKey(platform::Machine& machine, uint8_t scan_code, uint8_t character) {
  machine.keyboard().press(scan_code, character);
  if (scan_code == platform::scan::kStop) {
    machine.raiseBreak();
  } else if (scan_code == platform::scan::kCopy) {
    machine.raiseCopy();
  }
}

}  // namespace yomitas::host
