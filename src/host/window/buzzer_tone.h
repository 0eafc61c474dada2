// The buzzer's sound in the window: a square wave of about 2 kHz through SDL audio for as long as
// the program sounds the buzzer. The audio device is opened when the buzzer first sounds and
// closed again after a few silent seconds, since an open device keeps its thread busy even when
// paused; with no device (or --no-sound) the buzzer stays silent. With no device one line says
// so, and the sound library's own complaints are kept off standard error.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <iosfwd>

namespace yomitas::host {

class BuzzerTone {
 public:
  static constexpr int kToneHz = 2000;
  static constexpr int64_t kCloseAfterSilenceMs = 3000;

  // notes is told once when there is no device to sound on.
  BuzzerTone(bool enabled, std::ostream& notes) : enabled_(enabled), notes_(notes) {}
  ~BuzzerTone();
  BuzzerTone(const BuzzerTone&) = delete;
  BuzzerTone& operator=(const BuzzerTone&) = delete;

  // Called at every pump with the buzzer's state and the machine clock.
  void update(bool sounding, int64_t now_ms);

 private:
  static void fill(void* self, Uint8* stream, int length);
  void openDevice();
  void closeDevice();
  void noDevice();

  bool enabled_;
  std::ostream& notes_;
  bool failed_ = false;  // no audio here: do not try again
  SDL_AudioDeviceID device_ = 0;
  int samples_per_half_wave_ = 12;
  bool sounding_ = false;  // main thread: whether the device was last unpaused
  int64_t silent_since_ms_ = 0;
  // The wave's state belongs to the audio thread; the main thread only opens, pauses and closes
  // the device, which SDL serialises with the callback.
  int phase_ = 0;
  bool high_ = false;
};

}  // namespace yomitas::host
