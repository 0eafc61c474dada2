#include "host/window/window_keyboard.h"

#include <algorithm>
#include <vector>

#include "host/keys/jis_layout.h"
#include "host/keys/key_press.h"
#include "host/window/window_keys.h"

namespace yomitas::host {
namespace {

// STOP, COPY and the shift keys have no buffer entry to repeat.
bool repeats(uint8_t scan_code) {
  return scan_code < scan::kStop;
}

}  // namespace

bool WindowKeyboard::handle(const SDL_Event& event, platform::Machine& machine) {
  if (event.type == SDL_TEXTINPUT) {
    const bool delivered = text(event.text.text, machine);
    pending_.reset();
    return delivered;
  }
  // A character key's text follows its key-down at once; any other event means none is coming.
  pending_.reset();
  if (event.type == SDL_KEYDOWN) {
    return keyDown(event.key, machine);
  }
  if (event.type == SDL_KEYUP) {
    return keyUp(event.key, machine);
  }
  return false;
}

bool WindowKeyboard::keyDown(const SDL_KeyboardEvent& key, platform::Machine& machine) {
  const SDL_Scancode host = key.keysym.scancode;
  const bool repeat = key.repeat != 0;
  if (const auto mapped = findWindowKey(host)) {
    if (!repeat) {
      down(machine, host, mapped->scan, mapped->character);
    } else if (repeats(mapped->scan)) {
      machine.keyboard().repeat(mapped->scan, mapped->character);
    }
    return true;
  }
  const SDL_Keycode sym = key.keysym.sym;
  if ((key.keysym.mod & KMOD_CTRL) != 0 && sym >= SDLK_a && sym <= SDLK_z) {
    // CTRL with a letter types its control code; SDL gives no text for it.
    const auto letter = static_cast<uint8_t>(sym);
    const uint8_t scan_code = jisScanFor(letter).value_or(0);
    const auto character = static_cast<uint8_t>(letter & 0x1F);
    if (repeat) {
      machine.keyboard().repeat(scan_code, character);
      return true;
    }
    down(machine, host, scan_code, character);  // CTRL+C is a break as well
    return true;
  }
  pending_ = PendingKey{host, repeat};
  return false;
}

bool WindowKeyboard::keyUp(const SDL_KeyboardEvent& key, platform::Machine& machine) {
  const auto it = held_.find(key.keysym.scancode);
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

void WindowKeyboard::down(platform::Machine& machine, SDL_Scancode host, uint8_t scan_code,
                          uint8_t character) {
  pressKey(machine, scan_code, character);
  held_[host] = scan_code;
  pressed_.push_back(scan_code);
  // Down again before a tap's release came due: the release of the tap goes with the new press.
  tapped_.erase(std::remove(tapped_.begin(), tapped_.end(), scan_code), tapped_.end());
}

void WindowKeyboard::letGo(platform::Machine& machine, uint8_t scan_code) {
  // Another host key with the same PC-98 key (RETURN and the keypad's ENTER) may still hold it.
  const bool still_held = std::any_of(held_.begin(), held_.end(), [scan_code](const auto& held) {
    return held.second == scan_code;
  });
  if (!still_held) {
    machine.keyboard().release(scan_code);
  }
}

bool WindowKeyboard::startPump(platform::Machine& machine) {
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

bool WindowKeyboard::text(const char* utf8, platform::Machine& machine) {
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
        down(machine, pending_->host, scan_code, bytes[0]);
      }
      pending_.reset();
    } else {
      typed_.type(bytes, keyboard);
    }
    delivered = true;
  }
  return delivered;
}

bool WindowKeyboard::typeWaiting(platform::Machine& machine) {
  return typed_.stuffWhatFits(machine.keyboard());
}

void WindowKeyboard::releaseAll(platform::Machine& machine) {
  for (const auto& [host, scan_code] : held_) {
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
