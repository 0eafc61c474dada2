/*
 * Turns on() and off() calls into logged beeps: on() notes the start, off() appends start and
 * length, and repeating either changes nothing.
 */
#include "platform/buzzer.h"

namespace yomitas::platform {

void Buzzer::on() {
  if (!sounding_) {
    sounding_ = true;
    since_ms_ = clock_.nowMs();
  }
}

void Buzzer::off() {
  if (sounding_) {
    sounding_ = false;
    beeps_.push_back({since_ms_, clock_.nowMs() - since_ms_});
  }
}

std::optional<BeepRecord> Buzzer::soundingBeep() const {
  if (!sounding_) {
    return std::nullopt;
  }
  return BeepRecord{since_ms_, clock_.nowMs() - since_ms_};
}

}  // namespace yomitas::platform
