#include "host/window/buzzer_tone.h"

#include <dlfcn.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace yomitas::host {
namespace {

constexpr int16_t kAmplitude = 6000;

// libasound's error handler, as its snd_lib_error_set_handler takes it.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error,
                                  const char* format, ...);

extern "C" void quietAlsa(const char* /*file*/, int /*line*/, const char* /*function*/,
                          int /*error*/, const char* /*format*/, ...) {}

// libasound prints every failure of a device it tries on standard error, several lines for a
// machine with no sound card; SDL opens the same library by the same name, so the handler set
// here is the one its calls meet. Without libasound there is nothing to quieten.
void quietenAlsa() {
  void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    return;
  }
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto* set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"))) {
    set(&quietAlsa);
  }
}

}  // namespace

BuzzerTone::~BuzzerTone() {
  closeDevice();
}

void BuzzerTone::update(bool sounding, int64_t now_ms) {
  if (!enabled_ || failed_) {
    return;
  }
  if (sounding && device_ == 0) {
    openDevice();
  }
  if (device_ == 0) {
    return;
  }
  // A device opened just above has sounding_ false, so this same call unpauses it.
  if (sounding != sounding_) {
    sounding_ = sounding;
    SDL_PauseAudioDevice(device_, sounding ? 0 : 1);
    silent_since_ms_ = now_ms;
  }
  if (!sounding_ && now_ms - silent_since_ms_ >= kCloseAfterSilenceMs) {
    closeDevice();
  }
}

void BuzzerTone::openDevice() {
  quietenAlsa();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    noDevice();
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = &BuzzerTone::fill;
  wanted.userdata = this;
  SDL_AudioSpec got{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    noDevice();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  samples_per_half_wave_ = std::max(1, got.freq / (2 * kToneHz));
  sounding_ = false;  // a new device starts paused
}

void BuzzerTone::noDevice() {
  const std::string why = SDL_GetError();
  notes_ << "yomitas: no sound device" << (why.empty() ? "" : " (" + why + ")")
         << ": the buzzer stays silent\n";
  failed_ = true;
}

void BuzzerTone::closeDevice() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
    sounding_ = false;
  }
}

void BuzzerTone::fill(void* self, Uint8* stream, int length) {
  auto& tone = *static_cast<BuzzerTone*>(self);
  auto* samples = reinterpret_cast<int16_t*>(stream);
  const int count = length / static_cast<int>(sizeof(int16_t));
  for (int i = 0; i < count; ++i) {
    if (++tone.phase_ >= tone.samples_per_half_wave_) {
      tone.phase_ = 0;
      tone.high_ = !tone.high_;
    }
    samples[i] = tone.high_ ? kAmplitude : static_cast<int16_t>(-kAmplitude);
  }
}

}  // namespace yomitas::host
