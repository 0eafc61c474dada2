#include "host/support/run_time_library.h"

#include <dlfcn.h>

#include <string>

#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

void* openLibrary(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    throw HostError(std::string("cannot load ") + soname + ": " + (why ? why : "not found"));
  }
  return handle;
}

}  // namespace

// The handles stay open until the process ends, as a linked library would; the dynamic loader
// counts them, so each is opened once.
void* sdlLibrary() {
  static void* const handle = openLibrary("libSDL2-2.0.so.0");
  return handle;
}

void* cairoLibrary() {
  static void* const handle = openLibrary("libcairo.so.2");
  return handle;
}

void* x11Library() {
  static void* const handle = openLibrary("libX11.so.6");
  return handle;
}

void* libraryFunction(void* library, const char* name) {
  dlerror();
  void* function = dlsym(library, name);
  if (function == nullptr) {
    throw HostError(std::string("the loaded library has no ") + name);
  }
  return function;
}

}  // namespace yomitas::host
