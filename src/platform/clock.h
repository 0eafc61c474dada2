// The machine clock. A window runs on real time; a key script runs on virtual time, which moves
// only when the runner advances it, so scripted runs and tests never sleep.
#pragma once

#include <chrono>
#include <cstdint>

namespace yomitas::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t nowMs() const = 0;
};

class VirtualClock final : public Clock {
 public:
  int64_t nowMs() const override { return now_ms_; }
  void advanceMs(int64_t ms) { now_ms_ += ms > 0 ? ms : 0; }
  void advanceToMs(int64_t at_ms) {
    if (at_ms > now_ms_)
      now_ms_ = at_ms;
  }

 private:
  int64_t now_ms_ = 0;
};

class RealClock final : public Clock {
 public:
  int64_t nowMs() const override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace yomitas::platform
