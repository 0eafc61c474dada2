// Keys played into the machine by the host itself, one step at each idle, the way the headless
// runner plays a script: a key tapped at one idle and released at the next, a text typed in one
// burst. The window front end plays the keys that read a file named on the command line through
// it, and the headless one turns the same steps into script steps.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "host/keys/typed_text.h"
#include "platform/machine.h"

namespace yomitas::host {

struct FeedKey {
  uint8_t scan = 0;
  uint8_t character = 0;
};

struct FeedText {
  std::vector<uint8_t> bytes;
};

using FeedStep = std::variant<FeedKey, FeedText>;

class KeyFeed {
 public:
  explicit KeyFeed(std::vector<FeedStep> steps = {}) : steps_(std::move(steps)) {}

  // At an idle: releases the key tapped at the last one, or puts in more of a text the program is
  // taking, or plays the next step. Nothing is played during a timed wait (a beep, a message) or
  // while the program has keys it has not read yet. Returns whether it did anything.
  bool play(platform::Machine& machine);
  bool done() const { return next_ >= steps_.size() && !tapped_ && typed_.empty(); }

 private:
  std::vector<FeedStep> steps_;
  std::size_t next_ = 0;
  bool tapped_ = false;
  uint8_t tapped_scan_ = 0;
  TypedText typed_;
};

}  // namespace yomitas::host
