// The yomitas process itself: a headless run stopped by SIGTERM or SIGINT while it still reads
// its key script from a pipe held open ends like any other run, with status 0 and final.*.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Whether the process blocks the signal, from its status in /proc.
bool blocks(pid_t pid, int signal) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("SigBlk:")) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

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

TEST(HeadlessProcess, ASignalWhileTheScriptIsReadEndsTheRunWithItsDumps) {
  for (const int signal : {SIGTERM, SIGINT}) {
    const fs::path directory =
        fs::path(::testing::TempDir()) / ("yomitas-process-" + std::to_string(signal));
    fs::remove_all(directory);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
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
    const std::string out = (directory / "out").string();
    std::vector<std::string> args = {YOMITAS_EXECUTABLE, "--headless", "--keys", "-", "--out", out};
    std::vector<char*> argv;
    for (auto& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_fds[0]);
    ASSERT_EQ(write(pipe_fds[1], "RETURN\n", 7), 7);  // and the pipe stays open

    // Signalled once it has taken charge of the signal (or after a few seconds regardless).
    for (int wait = 0; wait < 500 && !blocks(pid, signal); ++wait)
      std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(kill(pid, signal), 0);
    const int status = waitFor(pid, 30s);
    close(pipe_fds[1]);
    EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "signal " << signal << ": wait status " << status;
    for (const char* file : {"final.png", "final.txt", "final.idx.pgm", "final.json"}) {
      EXPECT_TRUE(fs::exists(directory / "out" / file)) << "signal " << signal << ": " << file;
    }
    fs::remove_all(directory);
  }
}

}  // namespace
}  // namespace yomitas::host
