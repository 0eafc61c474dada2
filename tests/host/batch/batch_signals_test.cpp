// SIGINT and SIGTERM for a batch, without and with the watcher thread: the first asks the batch
// to stop, a second ends the process at once, the process's own actions come back at the end.
// Each case that may end a process runs in a child of its own.
#include "host/batch/batch_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace yomitas::host {
namespace {

void countSignal(int /*signal*/) {}

// Runs body in a child; its status as waitpid gives it.
int inChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::_exit(body());
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  return status;
}

TEST(BatchSignals, WithoutTheWatcherTheFirstAsksToStopAndTheActionsComeBack) {
  const int status = inChild([] {
    struct sigaction own {};
    own.sa_handler = countSignal;
    sigemptyset(&own.sa_mask);
    sigaction(SIGTERM, &own, nullptr);
    int failures = 0;
    {
      BatchSignals signals;
      failures += signals.stopSignal() != 0 ? 1 : 0;
      ::raise(SIGTERM);
      failures += signals.stopSignal() != SIGTERM ? 2 : 0;
      failures += signals.finish() != SIGTERM ? 4 : 0;
    }
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    failures += now.sa_handler != countSignal ? 8 : 0;
    return failures;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(BatchSignals, ASecondSignalEndsTheProcessAtOnceWithOrWithoutTheWatcher) {
  for (const bool watched : {false, true}) {
    const int status = inChild([watched] {
      BatchSignals signals;
      ::raise(SIGINT);  // the first, taken before the watcher starts
      if (watched) {
        signals.watch();
        if (signals.stopSignal() != SIGINT) {
          return 1;  // the first was lost on the way to the watcher
        }
      }
      ::kill(::getpid(), SIGINT);  // without the watcher, delivered before kill returns
      while (watched) {
        ::pause();  // until the watcher ends the process
      }
      return 2;
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << watched << " exited " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT) << watched;
  }
}

TEST(BatchSignals, ASignalTheProcessIgnoresStaysIgnored) {
  const int status = inChild([] {
    signal(SIGINT, SIG_IGN);
    BatchSignals signals;
    ::raise(SIGINT);
    return signals.finish();
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace yomitas::host
