// Whether a child process blocks a signal, read from its /proc/PID/status. A test that starts the
// yomitas executable learns from this when main has taken charge of its termination signals (the
// headless runner and the batch block them while they wait). Only a process that already runs the
// executable counts: until its exec it is the test's own child, which posix_spawn holds with every
// signal blocked while it sets it up.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace yomitas::testing {

inline bool blocksSignal(pid_t pid, int signal, const std::filesystem::path& executable) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  const std::filesystem::path running = std::filesystem::read_symlink(proc + "/exe", error);
  if (error || running != std::filesystem::canonical(executable, error)) {
    return false;
  }
  std::ifstream status(proc + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("SigBlk:")) {
      const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
      return (mask >> (signal - 1) & 1) != 0;
    }
  }
  return false;
}

}  // namespace yomitas::testing
