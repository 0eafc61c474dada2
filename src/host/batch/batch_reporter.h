// The messages and the progress line of a batch command's jobs, one at a time: each image that
// could not be done and each folder that could not be read, with the reason; notes on what is
// done otherwise than asked; on a terminal a progress line redrawn at most every 100 ms; and a
// summary line at the end.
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

  // command names the command in every message ("yomitas render"), done_verb what was done to an
  // image ("rendered").
  BatchReporter(std::ostream& err, std::string command, std::string done_verb, std::size_t total,
                bool progress);

  void note(const std::filesystem::path& source, const std::string& text);
  // A note on the whole batch: "yomitas render: TEXT".
  void remark(const std::string& text);
  void failed(const std::filesystem::path& source, const std::string& reason);
  void folderFailed(const std::filesystem::path& folder, const std::string& reason);
  void done();
  // Ends the progress line; with summary, or when stop_signal stopped the batch, one line:
  // "yomitas render: rendered N of M in T s; K skipped, each named above", and more after that.
  void finish(bool summary, int stop_signal, const std::string& more = {});
  // Images not done and folders not read.
  std::size_t failures() const;

 private:
  void message(const std::filesystem::path& source, const std::string& text);
  void clearLine();
  void showProgress(bool now);

  std::ostream& err_;
  std::string command_;
  std::string done_verb_;
  mutable std::mutex mutex_;
  std::size_t total_;
  bool progress_;
  Clock::time_point started_;
  Clock::time_point last_shown_{};
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  std::size_t folders_failed_ = 0;
  bool shown_ = false;
};

}  // namespace yomitas::host
