// The SDL2 functions the window and its buzzer tone call, each forwarding to the
// library opened at the first call (run_time_library.h). A function that this folder starts to
// call needs its line here; the linker names it when it is missing. The signatures are checked
// against SDL's own declarations, which the headers give.
#include <SDL.h>
#include <SDL_syswm.h>

#include "host/support/run_time_library.h"

namespace {

// The name is only a string, so the compiler cannot check it against Function: in each wrapper the
// two must be kept in step by hand.
template <typename Function>
Function sdl(const char* name) {
  return yomitas::host::realFunction<Function>(yomitas::host::sdlLibrary(), name);
}

}  // namespace

extern "C" {

// The pattern of all the wrappers: decltype of the function's own address gives the pointer type
// SDL declares, and the static local is looked up once, at the first call, which the language
// makes thread-safe. The lookup must find the library's function and not this one of the same
// name, or the call would recurse without end.
void SDL_CloseAudioDevice(SDL_AudioDeviceID device) {
  static const auto real = sdl<decltype(&SDL_CloseAudioDevice)>("SDL_CloseAudioDevice");
  real(device);
}

// Null means failure; the window then changes its hints and calls a second time.
SDL_Renderer* SDL_CreateRenderer(SDL_Window* window, int index, Uint32 flags) {
  static const auto real = sdl<decltype(&SDL_CreateRenderer)>("SDL_CreateRenderer");
  return real(window, index, flags);
}

SDL_Texture* SDL_CreateTexture(SDL_Renderer* renderer, Uint32 format, int access, int w, int h) {
  static const auto real = sdl<decltype(&SDL_CreateTexture)>("SDL_CreateTexture");
  return real(renderer, format, access, w, h);
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  static const auto real = sdl<decltype(&SDL_CreateWindow)>("SDL_CreateWindow");
  return real(title, x, y, w, h, flags);
}

// Also frees the renderer's textures, so the window destroys its texture before this.
void SDL_DestroyRenderer(SDL_Renderer* renderer) {
  static const auto real = sdl<decltype(&SDL_DestroyRenderer)>("SDL_DestroyRenderer");
  real(renderer);
}

void SDL_DestroyTexture(SDL_Texture* texture) {
  static const auto real = sdl<decltype(&SDL_DestroyTexture)>("SDL_DestroyTexture");
  real(texture);
}

void SDL_DestroyWindow(SDL_Window* window) {
  static const auto real = sdl<decltype(&SDL_DestroyWindow)>("SDL_DestroyWindow");
  real(window);
}

// Null until a video driver is initialised. The window builds a string_view from the result, so it
// calls this only after SDL_InitSubSystem has succeeded.
const char* SDL_GetCurrentVideoDriver(void) {
  static const auto real = sdl<decltype(&SDL_GetCurrentVideoDriver)>("SDL_GetCurrentVideoDriver");
  return real();
}

// The window's constructor calls this before any other SDL function, so the library may be opened
// here, ahead of any initialisation.
char* SDL_getenv(const char* name) {
  static const auto real = sdl<decltype(&SDL_getenv)>("SDL_getenv");
  return real(name);
}

// The text is SDL's own and a later SDL call may overwrite it, so the window and the buzzer copy
// it into a string before they clean up.
const char* SDL_GetError(void) {
  static const auto real = sdl<decltype(&SDL_GetError)>("SDL_GetError");
  return real();
}

SDL_Keymod SDL_GetModState(void) {
  static const auto real = sdl<decltype(&SDL_GetModState)>("SDL_GetModState");
  return real();
}

// The caller fills info->version first, as SDL uses it to tell which layout of the structure the
// caller was built with.
SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
  static const auto real = sdl<decltype(&SDL_GetWindowWMInfo)>("SDL_GetWindowWMInfo");
  return real(window, info);
}

// SDL counts the initialisations of each subsystem, so every success needs its own
// SDL_QuitSubSystem; 0 is success.
int SDL_InitSubSystem(Uint32 flags) {
  static const auto real = sdl<decltype(&SDL_InitSubSystem)>("SDL_InitSubSystem");
  return real(flags);
}

// Returns 0 on failure, which the buzzer also uses as its mark for no open device. The callback in
// desired is called by SDL on its audio thread, not through these wrappers.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture,
                                      const SDL_AudioSpec* desired, SDL_AudioSpec* obtained,
                                      int allowed_changes) {
  static const auto real = sdl<decltype(&SDL_OpenAudioDevice)>("SDL_OpenAudioDevice");
  return real(device, iscapture, desired, obtained, allowed_changes);
}

// Nonzero pauses and 0 plays, the reverse of the buzzer's sounding flag.
void SDL_PauseAudioDevice(SDL_AudioDeviceID device, int pause_on) {
  static const auto real = sdl<decltype(&SDL_PauseAudioDevice)>("SDL_PauseAudioDevice");
  real(device, pause_on);
}

// Returns 1 with an event taken off the queue, or 0 at once when there is none, which ends the
// window's loops.
int SDL_PollEvent(SDL_Event* event) {
  static const auto real = sdl<decltype(&SDL_PollEvent)>("SDL_PollEvent");
  return real(event);
}

// Shuts down every subsystem whatever its count, so the window calls it only once SDL_WasInit
// reports none left.
void SDL_Quit(void) {
  static const auto real = sdl<decltype(&SDL_Quit)>("SDL_Quit");
  real();
}

void SDL_QuitSubSystem(Uint32 flags) {
  static const auto real = sdl<decltype(&SDL_QuitSubSystem)>("SDL_QuitSubSystem");
  real(flags);
}

int SDL_RenderClear(SDL_Renderer* renderer) {
  static const auto real = sdl<decltype(&SDL_RenderClear)>("SDL_RenderClear");
  return real(renderer);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                   const SDL_Rect* dstrect) {
  static const auto real = sdl<decltype(&SDL_RenderCopy)>("SDL_RenderCopy");
  return real(renderer, texture, srcrect, dstrect);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  static const auto real = sdl<decltype(&SDL_RenderPresent)>("SDL_RenderPresent");
  real(renderer);
}

// Gives pixels of output, which can differ from the window's size on a high-density display.
int SDL_GetRendererOutputSize(SDL_Renderer* renderer, int* w, int* h) {
  static const auto real = sdl<decltype(&SDL_GetRendererOutputSize)>("SDL_GetRendererOutputSize");
  return real(renderer, w, h);
}

// The render hints are read when a renderer or texture is created, so they must be set before
// that.
SDL_bool SDL_SetHint(const char* name, const char* value) {
  static const auto real = sdl<decltype(&SDL_SetHint)>("SDL_SetHint");
  return real(name, value);
}

// Flags of 0 return to a plain window.
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  static const auto real = sdl<decltype(&SDL_SetWindowFullscreen)>("SDL_SetWindowFullscreen");
  return real(window, flags);
}

void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
  static const auto real = sdl<decltype(&SDL_SetWindowTitle)>("SDL_SetWindowTitle");
  real(window, title);
}

void SDL_StartTextInput(void) {
  static const auto real = sdl<decltype(&SDL_StartTextInput)>("SDL_StartTextInput");
  real();
}

// pitch is the bytes in a row, not its pixels: 640 pixels of 4 bytes make 2560. A null rect
// updates the whole texture.
int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  static const auto real = sdl<decltype(&SDL_UpdateTexture)>("SDL_UpdateTexture");
  return real(texture, rect, pixels, pitch);
}

// Returns 0 when the timeout, in milliseconds, passes without an event.
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  static const auto real = sdl<decltype(&SDL_WaitEventTimeout)>("SDL_WaitEventTimeout");
  return real(event, timeout);
}

// Returns those of the asked subsystems that are running, as a mask, so 0 means none of them.
Uint32 SDL_WasInit(Uint32 flags) {
  static const auto real = sdl<decltype(&SDL_WasInit)>("SDL_WasInit");
  return real(flags);
}

}  // extern "C"
