/*
 * Counts each byte, then passes it to the sinks in turn.
 */
#include "platform/printer_port.h"

namespace yomitas::platform {

void PrinterPort::send(uint8_t byte) {
  ++bytes_sent_;
  for (auto& sink : sinks_) {
    sink(byte);
  }
}

}  // namespace yomitas::platform
