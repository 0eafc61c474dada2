// The two heavy libraries, SDL2 (the window, its keyboard and its sound) and cairo (the printed
// pages' PDF), are opened with dlopen when they are first used rather than linked: a headless run
// that neither opens a window nor prints then maps neither of them, nor the sound, Wayland, X11
// and font libraries they bring. sdl_functions.cpp and cairo_functions.cpp define the functions
// this folder calls, each forwarding to the library's own, which it looks up once. libX11 is
// opened by the window alone, for the error handler it installs before SDL connects.
#pragma once

namespace yomitas::host {

// The library's handle, opened on the first call; throws HostError naming the library when it
// cannot be opened. Later calls answer the same handle.
void* sdlLibrary();
void* cairoLibrary();
void* x11Library();

// The function `name` in the library; throws HostError when the library lacks it.
void* libraryFunction(void* library, const char* name);

// The function as its declared type, for the forwarding definitions.
template <typename Function>
Function realFunction(void* library, const char* name) {
  return reinterpret_cast<Function>(libraryFunction(library, name));
}

}  // namespace yomitas::host
