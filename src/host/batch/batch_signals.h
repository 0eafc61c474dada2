// SIGINT and SIGTERM for a batch. The first asks the batch to stop (it takes no new image, and the
// images in progress finish, so that nothing is left half-written); a second ends the process at
// once, its default action, when the clean-up is not quick enough. A temporary file is only ever
// under a hidden name of its own, so even then no output's name holds part of a file. A signal
// the process was started ignoring stays ignored. SIGPIPE is ignored
// meanwhile: standard error a pipe whose reader has gone loses the batch's messages, not its work
// (the write fails, and the batch's status says so).
//
// Until watch() is called the signals are caught by a handler that does nothing and is reset to
// the default action as it runs (SA_RESETHAND), so that a second signal ends the process at once
// and the first is known by the action being the default again: no thread, no descriptor and no
// state outside the kernel, for a batch of one image. watch() (a batch with images for several
// threads or several images in turn) blocks the two in every thread the batch starts after it,
// and a watcher thread of its own takes them.
#pragma once

#include <signal.h>

#include <atomic>
#include <thread>

#include "host/support/pipe_signal.h"

namespace yomitas::host {

class BatchSignals {
 public:
  BatchSignals();
  ~BatchSignals();
  BatchSignals(const BatchSignals&) = delete;
  BatchSignals& operator=(const BatchSignals&) = delete;

  // The signal that asked the batch to stop, or 0 while none has. Where the system gave no thread
  // to watch with, a signal that came is taken here, between images.
  int stopSignal() const;

  // From here on the watcher thread takes the signals; call it before starting other threads.
  void watch();

  // Stops watching and takes a signal that came meanwhile: the one that stopped the batch, or 0.
  int finish();

 private:
  void watchLoop();
  int caughtSignal() const;
  void restoreActions();
  // Takes a signal that has come, without waiting: the first stops the batch, a second ends the
  // process at once.
  void takePending() const;

  sigset_t signals_{};
  struct sigaction previous_int_ {};
  struct sigaction previous_term_ {};
  bool watching_ = false;
  sigset_t previous_mask_{};
  IgnoredPipeSignal pipe_signal_;
  int signal_fd_ = -1;
  int done_fd_ = -1;
  mutable std::atomic<int> stop_signal_ = 0;  // once known, kept
  bool unwatched_ = false;                    // watching, but no watcher thread to be had
  std::thread watcher_;
};

// Ends the process by the signal, as its default action would have at once: the handler reset
// and the signal raised and let through, so that a shell sees 128 + the signal.
[[noreturn]] void endBySignal(int signal);

}  // namespace yomitas::host
