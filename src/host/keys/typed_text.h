// Text typed in bursts, as a front-end processor types it: the bytes go into the machine's key
// buffer as far as they fit, and the rest waits here until the program has taken keys. A
// double-byte character goes in whole, lead and trail together, or waits; ASCII carries the scan
// code of its JIS key, kana and kanji bytes none. Both front ends type their text through it.
#pragma once

#include <cstdint>
#include <deque>
#include <span>

#include "platform/keyboard.h"

namespace yomitas::host {

class TypedText {
 public:
  // Queues the bytes after any still waiting and puts in what fits.
  void type(std::span<const uint8_t> bytes, platform::Keyboard& keyboard);
  // Puts in what fits of the waiting bytes; returns whether any went in.
  bool stuffWhatFits(platform::Keyboard& keyboard);
  // Whether the program took a key since the last stuffing.
  bool keysTaken(const platform::Keyboard& keyboard) const {
    return keyboard.size() < buffer_after_stuffing_;
  }

  bool empty() const { return pending_.empty(); }
  void clear() { pending_.clear(); }

 private:
  std::deque<uint8_t> pending_;
  std::size_t buffer_after_stuffing_ = 0;
};

}  // namespace yomitas::host
