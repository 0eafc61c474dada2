// A PC-98 key going down as the machine sees it: its bit in the key-state table and its entry in
// the key buffer, and for STOP (and CTRL+C) and COPY the interrupts they raise (23h, 05h). Both
// front ends press keys through here so that a scripted key and a real one are the same event.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace yomitas::host {

void pressKey(platform::Machine& machine, uint8_t scan_code, uint8_t character);

}  // namespace yomitas::host
