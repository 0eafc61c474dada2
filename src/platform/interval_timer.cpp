/*
 * Holds one callback and its deadline; a new start replaces a pending one.
 */
#include "platform/interval_timer.h"

#include <utility>

namespace yomitas::platform {

void IntervalTimer::start(uint16_t count_10ms, std::function<void()> callback) {
  deadline_ms_ = clock_.nowMs() + int64_t{count_10ms} * 10;
  callback_ = std::move(callback);
}

std::optional<int64_t> IntervalTimer::deadlineMs() const {
  if (!pending()) {
    return std::nullopt;
  }
  return deadline_ms_;
}

bool IntervalTimer::fireIfDue() {
  if (!pending() || clock_.nowMs() < deadline_ms_) {
    return false;
  }
  // Emptied before the call, so that a callback which starts the timer again does not have its new
  // entry wiped.
  auto callback = std::move(callback_);
  callback_ = nullptr;
  callback();
  return true;
}

}  // namespace yomitas::platform
