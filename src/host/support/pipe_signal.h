// SIGPIPE ignored while an instance lives: a write to a pipe or socket whose reader has gone then
// fails (EPIPE) instead of ending the process, so that a batch whose standard error is such a pipe
// loses its messages, not its work. The action before is put back after.
#pragma once

#include <signal.h>

namespace yomitas::host {

class IgnoredPipeSignal {
 public:
  IgnoredPipeSignal() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoredPipeSignal() { sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoredPipeSignal(const IgnoredPipeSignal&) = delete;
  IgnoredPipeSignal& operator=(const IgnoredPipeSignal&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace yomitas::host
