// Xlib reports an error from the X server through one handler per process, and its own handler
// prints the error and ends the process with status 1. SDL wakes its own event wait by sending a
// message to the window over a second X connection; when the window is destroyed on the main
// connection and the server handles that first, the send fails with BadWindow, and the error
// arrives only when SDL closes that connection, after it has put back the handler it found at
// start-up. The window installs its handler before SDL starts, so that it is the one SDL puts back.
#pragma once

namespace yomitas::host {

// Installs the handler: BadWindow on a sent event (its window gone) is ignored, any other error is
// printed and ends the process with status 1, as Xlib's own handler does. Without libX11 there is
// nothing to guard, and nothing is done.
void installX11ErrorHandler();

}  // namespace yomitas::host
