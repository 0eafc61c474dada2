// The BIOS interval timer (INT 1Ch function 02h): one pending callback that runs once its count
// of 10 ms units has passed on the machine clock. The machine fires it from idle(), which is
// where the program's waits let time pass.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/clock.h"

namespace yomitas::platform {

class IntervalTimer {
 public:
  explicit IntervalTimer(const Clock& clock) : clock_(clock) {}

  void start(uint16_t count_10ms, std::function<void()> callback);
  bool pending() const { return callback_ != nullptr; }
  // When the pending callback is due, or nothing.
  std::optional<int64_t> deadlineMs() const;
  // Runs the callback if it is due; returns whether it ran.
  bool fireIfDue();

 private:
  const Clock& clock_;
  int64_t deadline_ms_ = 0;
  std::function<void()> callback_;
};

}  // namespace yomitas::platform
