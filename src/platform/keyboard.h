// The keyboard as the BIOS keeps it: a bounded buffer of (scan code, character code) entries and
// the key-state table of held keys in the BIOS work area (0000:052Ah, one bit per scan code; a key
// group is one byte of it). The host feeds presses and releases.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/memory.h"

namespace yomitas::platform {

// PC-98 scan codes the machine and front ends name.
namespace scan {
inline constexpr uint8_t kEsc = 0x00;
inline constexpr uint8_t kBs = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kReturn = 0x1C;
inline constexpr uint8_t kSpace = 0x34;
inline constexpr uint8_t kXfer = 0x35;
inline constexpr uint8_t kRollUp = 0x36;
inline constexpr uint8_t kRollDown = 0x37;
inline constexpr uint8_t kIns = 0x38;
inline constexpr uint8_t kDel = 0x39;
inline constexpr uint8_t kUp = 0x3A;
inline constexpr uint8_t kLeft = 0x3B;
inline constexpr uint8_t kRight = 0x3C;
inline constexpr uint8_t kDown = 0x3D;
inline constexpr uint8_t kHome = 0x3E;
inline constexpr uint8_t kHelp = 0x3F;
inline constexpr uint8_t kNfer = 0x51;
inline constexpr uint8_t kStop = 0x60;
inline constexpr uint8_t kCopy = 0x61;
inline constexpr uint8_t kF1 = 0x62;  // f1..f10 are 62h..6Bh
inline constexpr uint8_t kShift = 0x70;
inline constexpr uint8_t kCaps = 0x71;
inline constexpr uint8_t kKana = 0x72;
inline constexpr uint8_t kGrph = 0x73;
inline constexpr uint8_t kCtrl = 0x74;
}  // namespace scan

struct KeyEntry {
  uint8_t scan = 0;
  uint8_t character = 0;
  friend constexpr bool operator==(KeyEntry, KeyEntry) = default;
};

class Keyboard {
 public:
  static constexpr std::size_t kBufferSize = 16;

  explicit Keyboard(Memory& memory) : memory_(memory) {}

  // A key goes down: its bit is set in the key-state table and, unless it is a shift-type key
  // or STOP/COPY (which the BIOS never buffers), its codes enter the buffer. A full buffer drops
  // the entry, as the BIOS does. Returns false when the entry was dropped.
  bool press(uint8_t scan_code, uint8_t character);
  void release(uint8_t scan_code);
  // Typed text from a front-end processor: an entry with no key held.
  bool stuff(KeyEntry entry);
  // A repeat of a held key: only the buffer entry, the table bit stays.
  bool repeat(uint8_t scan_code, uint8_t character) { return stuff({scan_code, character}); }

  bool held(uint8_t scan_code) const;
  uint8_t groupSense(uint8_t group) const;           // INT 18h AH=04h
  bool waiting() const { return !buffer_.empty(); }  // INT 18h AH=01h
  std::optional<KeyEntry> peek() const;
  std::optional<KeyEntry> take();    // INT 18h AH=00h, once a key is waiting
  void flush() { buffer_.clear(); }  // INT 21h 0Ch
  std::size_t size() const { return buffer_.size(); }

 private:
  static bool buffered(uint8_t scan_code);

  Memory& memory_;
  std::deque<KeyEntry> buffer_;
};

}  // namespace yomitas::platform
