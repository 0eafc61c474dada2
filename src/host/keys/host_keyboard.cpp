#include "host/keys/host_keyboard.h"

#include <algorithm>

#include "host/keys/jis_layout.h"
#include "host/keys/key_press.h"
#include "host/keys/physical_keys.h"

namespace yomitas::host {
namespace {

// STOP, COPY and the shift keys have no buffer entry to repeat.
bool repeats(uint8_t scan_code) {
  return scan_code < scan::kStop;
}

bool isLetter(char c) {
  return c >= 'a' && c <= 'z';
}

}  // namespace

bool HostKeyboard::handle(const HostKeyEvent& event, platform::Machine& machine) {
  if (const auto* typed = std::get_if<HostText>(&event)) {
    const bool delivered = text(typed->utf8, machine);
    pending_.reset();
    return delivered;
  }
  // A character key's text follows its key-down at once; any other event means none is coming.
  pending_.reset();
  if (const auto* key = std::get_if<HostKeyDown>(&event)) {
    return keyDown(*key, machine);
  }
  if (const auto* key = std::get_if<HostKeyUp>(&event)) {
    return keyUp(key->usage, machine);
  }
  if (std::holds_alternative<HostFocusLost>(event)) {
    releaseAll(machine);
  }
  return false;
}

bool HostKeyboard::keyDown(const HostKeyDown& key, platform::Machine& machine) {
  if (const auto mapped = findPhysicalKey(key.usage)) {
    if (!key.repeat) {
      down(machine, key.usage, mapped->scan, mapped->character);
    } else if (repeats(mapped->scan)) {
      machine.keyboard().repeat(mapped->scan, mapped->character);
    }
    return true;
  }
  if (key.ctrl && isLetter(key.letter)) {
    // CTRL with a letter types its control code; the host gives no text for it.
    const auto letter = static_cast<uint8_t>(key.letter);
    const uint8_t scan_code = jisScanFor(letter).value_or(0);
    const auto character = static_cast<uint8_t>(letter & 0x1F);
    if (key.repeat) {
      machine.keyboard().repeat(scan_code, character);
      return true;
    }
    down(machine, key.usage, scan_code, character);  // CTRL+C is a break as well
    return true;
  }
  pending_ = PendingKey{key.usage, key.repeat};
  return false;
}

bool HostKeyboard::keyUp(HidUsage usage, platform::Machine& machine) {
  const auto it = held_.find(usage);
  if (it == held_.end()) {
    return false;
  }
  const uint8_t scan_code = it->second;
  held_.erase(it);
  if (std::find(pressed_.begin(), pressed_.end(), scan_code) != pressed_.end()) {
    tapped_.push_back(scan_code);  // the program has not looked since it went down
  } else {
    letGo(machine, scan_code);
  }
  return true;
}

void HostKeyboard::down(platform::Machine& machine, HidUsage usage, uint8_t scan_code,
                        uint8_t character) {
  pressKey(machine, scan_code, character);
  held_[usage] = scan_code;
  pressed_.push_back(scan_code);
  // Down again before a tap's release came due: the release of the tap goes with the new press.
  tapped_.erase(std::remove(tapped_.begin(), tapped_.end(), scan_code), tapped_.end());
}

void HostKeyboard::letGo(platform::Machine& machine, uint8_t scan_code) {
  // Another host key with the same PC-98 key (RETURN and the keypad's ENTER) may still hold it.
  const bool still_held = std::any_of(held_.begin(), held_.end(), [scan_code](const auto& held) {
    return held.second == scan_code;
  });
  if (!still_held) {
    machine.keyboard().release(scan_code);
  }
}

bool HostKeyboard::startPump(platform::Machine& machine) {
  pressed_.clear();
  if (tapped_.empty()) {
    return false;
  }
  for (const uint8_t scan_code : tapped_) {
    letGo(machine, scan_code);
  }
  tapped_.clear();
  return true;
}

bool HostKeyboard::text(std::string_view utf8, platform::Machine& machine) {
  std::size_t bad_at = 0;
  const auto code_points = decodeUtf8(utf8, bad_at);
  if (!code_points) {
    return false;
  }
  auto& keyboard = machine.keyboard();
  bool delivered = false;
  for (const char32_t c : *code_points) {
    const std::vector<uint8_t> bytes = converter_.bytesFor(c);
    if (bytes.empty()) {
      continue;  // no Shift-JIS code: nothing a PC-98 could type
    }
    const bool ascii = bytes.size() == 1 && bytes[0] < 0x80;
    const uint8_t scan_code = ascii ? jisScanFor(bytes[0]).value_or(0) : 0;
    // While earlier text still waits, a key's character queues behind it, so the order holds.
    if (pending_ && ascii && scan_code != 0 && typed_.empty()) {
      // The text of the key just pressed: a key of the JIS layout going down (or repeating).
      if (pending_->repeat) {
        keyboard.repeat(scan_code, bytes[0]);
      } else {
        down(machine, pending_->usage, scan_code, bytes[0]);
      }
      pending_.reset();
    } else {
      typed_.type(bytes, keyboard);
    }
    delivered = true;
  }
  return delivered;
}

bool HostKeyboard::typeWaiting(platform::Machine& machine) {
  return typed_.stuffWhatFits(machine.keyboard());
}

void HostKeyboard::releaseAll(platform::Machine& machine) {
  for (const auto& [usage, scan_code] : held_) {
    machine.keyboard().release(scan_code);
  }
  held_.clear();
  for (const uint8_t scan_code : tapped_) {
    machine.keyboard().release(scan_code);
  }
  tapped_.clear();
  pressed_.clear();
  pending_.reset();
}

}  // namespace yomitas::host
