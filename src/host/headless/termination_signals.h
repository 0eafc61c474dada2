// SIGTERM and SIGINT for a front end that polls: while an instance lives, the two signals are
// blocked and stay pending, and requested() takes a pending one. A poll loop can then switch the
// machine off between two steps without a signal handler or a global flag.
#pragma once

#include <signal.h>

namespace yomitas::host {

class TerminationSignals {
 public:
  TerminationSignals();
  ~TerminationSignals();
  TerminationSignals(const TerminationSignals&) = delete;
  TerminationSignals& operator=(const TerminationSignals&) = delete;

  // True once SIGTERM or SIGINT has arrived (the signal is taken, so it is reported once).
  bool requested();

 private:
  sigset_t signals_{};
  sigset_t previous_mask_{};
};

}  // namespace yomitas::host
