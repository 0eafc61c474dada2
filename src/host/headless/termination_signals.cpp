#include "host/headless/termination_signals.h"

#include <ctime>

namespace yomitas::host {

TerminationSignals::TerminationSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
}

TerminationSignals::~TerminationSignals() {
  // A signal that came after the last poll is taken here, so unblocking does not kill the
  // process while the front end writes its final dumps.
  while (requested()) {
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
}

bool TerminationSignals::requested() {
  sigset_t pending;
  sigemptyset(&pending);
  if (sigpending(&pending) != 0) {
    return false;
  }
  if (sigismember(&pending, SIGTERM) != 1 && sigismember(&pending, SIGINT) != 1) {
    return false;
  }
  const timespec no_wait{0, 0};
  return sigtimedwait(&signals_, nullptr, &no_wait) > 0;
}

}  // namespace yomitas::host
