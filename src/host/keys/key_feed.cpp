/*
 * Plays queued steps into the machine one call at a time: a pending release goes first, then
 * waiting text, and only then a new step.
 */
#include "host/keys/key_feed.h"

#include "host/keys/key_press.h"

namespace yomitas::host {

bool KeyFeed::play(platform::Machine& machine) {
  if (tapped_) {
    machine.keyboard().release(tapped_scan_);
    tapped_ = false;
    return true;
  }
  if (!typed_.empty()) {
    typed_.stuffWhatFits(machine.keyboard());
    return true;
  }
  if (next_ >= steps_.size() || machine.intervalTimer().deadlineMs() ||
      machine.keyboard().size() > 0) {
    return false;
  }
  const FeedStep& step = steps_[next_++];
  if (const auto* key = std::get_if<FeedKey>(&step)) {
    pressKey(machine, key->scan, key->character);
    tapped_ = true;
    tapped_scan_ = key->scan;
  } else {
    // Bytes that do not fit stay in typed_, which later calls drain before another step.
    typed_.type(std::get<FeedText>(step).bytes, machine.keyboard());
  }
  return true;
}

}  // namespace yomitas::host
