// The buzzer (INT 18h 17h/18h) and the log of every sound it made, on the machine clock, which
// the dumps report and the window turns into a tone.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/clock.h"

namespace yomitas::platform {

struct BeepRecord {
  int64_t at_ms = 0;
  int64_t ms = 0;
  friend bool operator==(const BeepRecord&, const BeepRecord&) = default;
};

class Buzzer {
 public:
  explicit Buzzer(const Clock& clock) : clock_(clock) {}

  void on();
  void off();
  bool sounding() const { return sounding_; }
  // Every sound that has stopped; one still sounding is not listed until it stops.
  const std::vector<BeepRecord>& beeps() const { return beeps_; }
  // The sound going on now, from its start up to this moment, or nothing.
  std::optional<BeepRecord> soundingBeep() const;

 private:
  const Clock& clock_;
  bool sounding_ = false;
  int64_t since_ms_ = 0;
  std::vector<BeepRecord> beeps_;
};

}  // namespace yomitas::platform
