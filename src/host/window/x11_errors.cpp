#include "host/window/x11_errors.h"

#include <cstdio>
#include <cstdlib>

#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/run_time_library.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace yomitas::host {
namespace {

auto errorTextFunction() {
  static const auto real = realFunction<decltype(&XGetErrorText)>(x11Library(), "XGetErrorText");
  return real;
}

int onXError(Display* display, XErrorEvent* error) {
  // A message to a window that is gone tells its sender nothing it can act on: SDL's wake-up to
  // its own destroyed window, or a reply to another client that has closed its window.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) {
    return 0;
  }
  char text[256] = "";
  errorTextFunction()(display, error->error_code, text, sizeof text);
  std::fprintf(stderr,
               "X Error of failed request:  %s\n"
               "  Major opcode of failed request:  %d\n"
               "  Resource id in failed request:  0x%lx\n"
               "  Serial number of failed request:  %lu\n",
               text, error->request_code, error->resourceid, error->serial);
  std::exit(exit_status::kFailure);
}

}  // namespace

void installX11ErrorHandler() {
  void* library = nullptr;
  try {
    library = x11Library();
    errorTextFunction();  // looked up now: the handler itself only calls it
  } catch (const HostError&) {
    return;  // no libX11: SDL cannot use X either
  }
  realFunction<decltype(&XSetErrorHandler)>(library, "XSetErrorHandler")(onXError);
}

}  // namespace yomitas::host
