#include "host/batch/batch_signals.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "host/support/host_error.h"

namespace yomitas::host {

namespace {

// Does nothing: that it ran shows in the action, which SA_RESETHAND makes the default again.
void noteSignal(int /*signal*/) {}

constexpr std::array<int, 2> kSignals = {SIGINT, SIGTERM};

}  // namespace

BatchSignals::BatchSignals() {
  sigemptyset(&signals_);
  for (const int signal : kSignals) {
    // One the process was started ignoring (a job a shell runs in the background, nohup) stays
    // ignored.
    struct sigaction& previous = signal == SIGINT ? previous_int_ : previous_term_;
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction caught {};
    caught.sa_handler = noteSignal;
    sigemptyset(&caught.sa_mask);
    caught.sa_flags = SA_RESETHAND | SA_RESTART;  // no call the batch makes ends with EINTR
    if (sigaction(signal, &caught, nullptr) == 0) {
      sigaddset(&signals_, signal);
    }
  }
}

BatchSignals::~BatchSignals() {
  finish();
}

int BatchSignals::caughtSignal() const {
  for (const int signal : kSignals) {
    struct sigaction now {};
    if (sigismember(&signals_, signal) == 1 && sigaction(signal, nullptr, &now) == 0 &&
        now.sa_handler == SIG_DFL) {
      return signal;
    }
  }
  return 0;
}

int BatchSignals::stopSignal() const {
  if (unwatched_) {
    takePending();
  }
  int signal = stop_signal_.load(std::memory_order_relaxed);
  if (signal == 0 && !watching_) {
    signal = caughtSignal();
    if (signal != 0) {
      stop_signal_ = signal;
    }
  }
  return signal;
}

// The actions the process had before, for the signals this instance caught.
void BatchSignals::restoreActions() {
  for (const int signal : kSignals) {
    if (sigismember(&signals_, signal) == 1) {
      sigaction(signal, signal == SIGINT ? &previous_int_ : &previous_term_, nullptr);
    }
  }
}

void BatchSignals::watch() {
  if (watching_ || sigisemptyset(&signals_) == 1) {
    return;
  }
  // Blocked first, so that none is lost between the handler and the watcher; a first signal the
  // handler took already is kept, and a second then ends the process through the watcher.
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_mask_);
  const int caught = stopSignal();
  restoreActions();
  signal_fd_ = ::signalfd(-1, &signals_, SFD_CLOEXEC);
  done_fd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signal_fd_ < 0 || done_fd_ < 0) {
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    throw HostError(std::string("cannot watch for signals: ") + std::strerror(error));
  }
  stop_signal_ = caught;
  watching_ = true;
  // The watcher is started with the signals blocked, as every other thread of the batch.
  try {
    watcher_ = std::thread([this] { watchLoop(); });
  } catch (const std::system_error&) {
    unwatched_ = true;  // no thread to be had: the batch asks between images
  }
}

void BatchSignals::watchLoop() {
  for (;;) {
    pollfd fds[2] = {{signal_fd_, POLLIN, 0}, {done_fd_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      continue;  // EINTR: the signals this thread takes arrive through the descriptor
    }
    if ((fds[1].revents & POLLIN) != 0) {
      return;
    }
    signalfd_siginfo info{};
    if ((fds[0].revents & POLLIN) == 0 || ::read(signal_fd_, &info, sizeof info) != sizeof info) {
      continue;
    }
    const int signal = static_cast<int>(info.ssi_signo);
    int none = 0;
    if (!stop_signal_.compare_exchange_strong(none, signal)) {
      endBySignal(signal);  // the second: at once
    }
  }
}

void BatchSignals::takePending() const {
  pollfd fd{signal_fd_, POLLIN, 0};
  signalfd_siginfo info{};
  while (::poll(&fd, 1, 0) == 1 && ::read(signal_fd_, &info, sizeof info) == sizeof info) {
    const int signal = static_cast<int>(info.ssi_signo);
    int none = 0;
    if (!stop_signal_.compare_exchange_strong(none, signal)) {
      endBySignal(signal);  // the second: at once
    }
  }
}

int BatchSignals::finish() {
  if (!watching_) {
    if (!sigisemptyset(&signals_)) {
      stopSignal();
      restoreActions();
      sigemptyset(&signals_);
    }
    return stop_signal_;
  }
  if (watcher_.joinable()) {
    const uint64_t one = 1;
    while (::write(done_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    watcher_.join();
  }
  if (unwatched_ && signal_fd_ >= 0) {
    takePending();
  }
  unwatched_ = false;
  // A signal that came after the watcher stopped is still pending: it stops the batch too.
  if (stop_signal_ == 0) {
    const timespec no_wait{0, 0};
    const int pending = sigtimedwait(&signals_, nullptr, &no_wait);
    if (pending > 0) {
      stop_signal_ = pending;
    }
  }
  for (int* fd : {&signal_fd_, &done_fd_}) {
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
  watching_ = false;
  sigemptyset(&signals_);
  return stop_signal_;
}

void endBySignal(int signal) {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::raise(signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::abort();  // not reached: the signal's default action ends the process
}

}  // namespace yomitas::host
