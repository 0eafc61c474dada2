/*
 * Records held keys as bits in machine memory and typed keys as a bounded queue. press sets the
 * bit and then queues through stuff, whereas release clears just the bit, so an entry outlives its
 * key until take or flush removes it.
 */
#include "platform/keyboard.h"

namespace yomitas::platform {

bool Keyboard::buffered(uint8_t scan_code) {
  return scan_code != scan::kStop && scan_code != scan::kCopy && scan_code < scan::kShift;
}

bool Keyboard::press(uint8_t scan_code, uint8_t character) {
  // Scan code 35h is byte 6, bit 5 of the table.
  const uint32_t at = bios_area::kKeyStateTable + (scan_code >> 3);
  memory_.write8(at, static_cast<uint8_t>(memory_.read8(at) | (1u << (scan_code & 7))));
  if (!buffered(scan_code)) {
    return true;
  }
  return stuff({scan_code, character});
}

void Keyboard::release(uint8_t scan_code) {
  const uint32_t at = bios_area::kKeyStateTable + (scan_code >> 3);
  memory_.write8(at, static_cast<uint8_t>(memory_.read8(at) & ~(1u << (scan_code & 7))));
}

bool Keyboard::stuff(KeyEntry entry) {
  // The newest entry is the one refused; when press brought it, the key's held bit stays set.
  if (buffer_.size() >= kBufferSize) {
    return false;
  }
  buffer_.push_back(entry);
  return true;
}

bool Keyboard::held(uint8_t scan_code) const {
  return (memory_.read8(bios_area::kKeyStateTable + (scan_code >> 3)) >> (scan_code & 7)) & 1;
}

uint8_t Keyboard::groupSense(uint8_t group) const {
  return group < 16 ? memory_.read8(bios_area::kKeyStateTable + group) : 0;
}

std::optional<KeyEntry> Keyboard::peek() const {
  if (buffer_.empty()) {
    return std::nullopt;
  }
  return buffer_.front();
}

std::optional<KeyEntry> Keyboard::take() {
  if (buffer_.empty()) {
    return std::nullopt;
  }
  const KeyEntry entry = buffer_.front();
  buffer_.pop_front();
  return entry;
}

}  // namespace yomitas::platform
