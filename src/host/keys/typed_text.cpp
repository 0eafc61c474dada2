/*
 * Queues typed bytes and moves them to the key buffer from the front, stopping at the first
 * character that does not fit, which keeps their order.
 */
#include "host/keys/typed_text.h"

#include "host/keys/jis_layout.h"
#include "platform/sjis.h"

namespace yomitas::host {

void TypedText::type(std::span<const uint8_t> bytes, platform::Keyboard& keyboard) {
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  stuffWhatFits(keyboard);
}

bool TypedText::stuffWhatFits(platform::Keyboard& keyboard) {
  bool stuffed = false;
  while (!pending_.empty()) {
    const uint8_t first = pending_.front();
    const std::size_t unit = platform::isSjisLead(first) && pending_.size() > 1 ? 2 : 1;
    if (keyboard.size() + unit > platform::Keyboard::kBufferSize) {
      break;
    }
    // 'a' goes in with 1Dh; ASCII without a JIS key, such as 0Dh, gets 0.
    const uint8_t scan_code = unit == 1 && first < 0x80 ? jisScanFor(first).value_or(0) : 0;
    for (std::size_t i = 0; i < unit; ++i) {
      keyboard.stuff({scan_code, pending_.front()});
      pending_.pop_front();
    }
    stuffed = true;
  }
  // Set even when nothing went in, so keysTaken() compares with the latest call.
  buffer_after_stuffing_ = keyboard.size();
  return stuffed;
}

}  // namespace yomitas::host
