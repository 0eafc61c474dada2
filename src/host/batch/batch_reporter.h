// The messages and the progress line of a batch command's jobs, one at a time: each image that
// could not be done, with its reason, and on a terminal a progress line redrawn at most every
// 100 ms.
#pragma once

#include <chrono>
#include <filesystem>
#include <iosfwd>
#include <mutex>
#include <string>

namespace yomitas::host {

class BatchReporter {
 public:
  using Clock = std::chrono::steady_clock;

  // command names the command in every message ("yomitas render").
  BatchReporter(std::ostream& err, std::string command, std::size_t total, bool progress);

  void failed(const std::filesystem::path& source, const std::string& reason);
  void done();
  void finish();
  std::size_t failures() const;

 private:
  void clearLine();
  void showProgress(bool now);

  std::ostream& err_;
  std::string command_;
  mutable std::mutex mutex_;
  std::size_t total_;
  bool progress_;
  Clock::time_point started_;
  Clock::time_point last_shown_{};
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  bool shown_ = false;
};

}  // namespace yomitas::host
