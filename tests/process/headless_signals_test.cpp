// The yomitas process itself: a headless run stopped by SIGTERM or SIGINT while it still reads
// its key script from a pipe held open ends like any other run, with status 0 and final.*, both
// before the machine has started and while it runs on a script still coming; and one whose
// --printer is a FIFO no one reads, or a pipe whose reader takes nothing, ends on the signal too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/blocked_signals.h"
#include "support/test_folder.h"

extern char** environ;

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Waits for the process to end, at most `limit`; its wait status, or -1 (the process is killed).
int waitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid, &status, WNOHANG) == pid)
      return status;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// A headless run of the executable reading its key script from a pipe that the test writes and
// holds open; its output goes nowhere.
class HeadlessChild {
 public:
  explicit HeadlessChild(const fs::path& out, const std::vector<std::string>& more_args = {}) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::vector<std::string> args = {YOMITAS_EXECUTABLE, "--headless", "--keys", "-", "--out",
                                     out.string()};
    args.insert(args.end(), more_args.begin(), more_args.end());
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_fds[0]);
    script_fd_ = pipe_fds[1];
  }
  ~HeadlessChild() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (script_fd_ >= 0)
      close(script_fd_);
  }
  HeadlessChild(const HeadlessChild&) = delete;
  HeadlessChild& operator=(const HeadlessChild&) = delete;

  bool started() const { return pid_ > 0 && script_fd_ >= 0; }
  pid_t pid() const { return pid_; }
  // Writes all of the text into the pipe, which stays open.
  bool write(std::string_view text) {
    while (!text.empty()) {
      const ssize_t written = ::write(script_fd_, text.data(), text.size());
      if (written <= 0)
        return false;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
  }
  // Its wait status once it has ended, at most `limit` from now; -1 when it has not.
  int end(std::chrono::milliseconds limit) {
    const int status = waitFor(pid_, limit);
    ended_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int script_fd_ = -1;
  bool ended_ = false;
};

// Waits, looking every few milliseconds, until the condition holds; false after `limit`.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until)
      return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool endedWithStatus0(int status) {
  return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool allFinalDumps(const fs::path& out) {
  for (const char* file : {"final.png", "final.txt", "final.idx.pgm", "final.json"}) {
    if (!fs::exists(out / file))
      return false;
  }
  return true;
}

TEST(HeadlessProcess, ASignalWhileTheScriptIsReadEndsTheRunWithItsDumps) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const testing::TestFolder folder("yomitas-process");
    HeadlessChild child(folder / "out");
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.write("RETURN\n"));  // and the pipe stays open
    // Signalled once it has taken charge of the signal.
    ASSERT_TRUE(waitUntil(
        [&] { return testing::blocksSignal(child.pid(), signal, YOMITAS_EXECUTABLE); }, 10s));
    ASSERT_EQ(kill(child.pid(), signal), 0);
    const int status = child.end(30s);
    EXPECT_TRUE(endedWithStatus0(status)) << "signal " << signal << ": wait status " << status;
    EXPECT_TRUE(allFinalDumps(folder / "out")) << "signal " << signal;
  }
}

// A script longer than what is read before the start runs as it comes: its SNAP is written while
// the pipe is still open, and a signal then ends the run as promptly, with final.*.
TEST(HeadlessProcess, AScriptStillComingRunsAsItIsReadAndASignalEndsIt) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const testing::TestFolder folder("yomitas-process");
    HeadlessChild child(folder / "out");
    ASSERT_TRUE(child.started());
    std::string script;
    for (int line = 0; line < 20000; ++line)
      script += "WAIT 0\n";
    ASSERT_TRUE(child.write(script + "SNAP running\n"));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(folder / "out" / "running.png"); }, 30s))
        << "signal " << signal << ": the SNAP after 140 KB of script was not written";
    ASSERT_EQ(kill(child.pid(), signal), 0);
    const int status = child.end(30s);
    EXPECT_TRUE(endedWithStatus0(status)) << "signal " << signal << ": wait status " << status;
    EXPECT_TRUE(allFinalDumps(folder / "out")) << "signal " << signal;
  }
}

// A --printer FIFO that no one opens, or one whose reader stops taking bytes while a page is
// printed: a signal still ends the run, with final.*, and the printer output as a failure.
TEST(HeadlessProcess, APrinterThatTakesNothingDoesNotKeepASignalOut) {
  for (const bool reader : {false, true}) {
    const testing::TestFolder folder("yomitas-process");
    const fs::path fifo = folder / "printer";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The pipe of a reader that takes nothing holds the first page and the start of the second,
    // whose rest waits for room.
    const int read_end = reader ? ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    ASSERT_EQ(read_end >= 0, reader);
    HeadlessChild child(folder / "out",
                        {"--printer", fifo.string(), "--pages", (folder / "pages").string()});
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.write("COPY*3\n"));
    const auto stuck = [&] {
      if (!reader) {
        return testing::blocksSignal(child.pid(), SIGTERM, YOMITAS_EXECUTABLE);
      }
      int queued = 0;
      constexpr int kMoreThanAPage = 60000;  // a page of the start-up screen is 52,408 bytes
      return ioctl(read_end, FIONREAD, &queued) == 0 && queued > kMoreThanAPage;
    };
    ASSERT_TRUE(waitUntil(stuck, 10s)) << "reader " << reader;
    ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
    const int status = child.end(30s);
    EXPECT_NE(status, -1) << "reader " << reader << ": the signal did not end the run";
    // The raw file given up is a printer output that failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1)
        << "reader " << reader << ": wait status " << status;
    EXPECT_TRUE(allFinalDumps(folder / "out")) << "reader " << reader;
    if (read_end >= 0)
      ::close(read_end);
  }
}

}  // namespace
}  // namespace yomitas::host
