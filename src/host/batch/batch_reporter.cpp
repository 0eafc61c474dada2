/*
 * Counts the outcomes of a batch's images and writes its messages, progress line and closing
 * summary to one stream. The public calls take one mutex, so worker threads can report at the same
 * time without mixing their text or losing a count. A message erases the progress line, prints its
 * own line and draws the progress again below it, so that finished messages scroll up and stay.
 */
#include "host/batch/batch_reporter.h"
#include "host/support/message_text.h"

#include <cstdio>
#include <cstring>
#include <ostream>

namespace yomitas::host {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

BatchReporter::BatchReporter(std::ostream& err, std::string command, std::string done_verb,
                             std::size_t total, bool progress)
    : err_(err),
      command_(std::move(command)),
      done_verb_(std::move(done_verb)),
      total_(total),
      progress_(progress),
      started_(Clock::now()) {}

void BatchReporter::note(const std::filesystem::path& source, const std::string& text) {
  const std::lock_guard lock(mutex_);
  message(source, text);
}

void BatchReporter::remark(const std::string& text) {
  const std::lock_guard lock(mutex_);
  clearLine();
  err_ << command_ << ": " << text << "\n";
  showProgress(true);
}

void BatchReporter::failed(const std::filesystem::path& source, const std::string& reason) {
  const std::lock_guard lock(mutex_);
  ++failed_;
  message(source, reason);
}

void BatchReporter::folderFailed(const std::filesystem::path& folder, const std::string& reason) {
  const std::lock_guard lock(mutex_);
  ++folders_failed_;
  message(folder, reason);
}

// The caller holds mutex_, which is not recursive: locking it again here would deadlock.
void BatchReporter::message(const std::filesystem::path& source, const std::string& text) {
  clearLine();
  err_ << command_ << ": " << messageText(source.string()) << ": " << messageText(text) << "\n";
  showProgress(true);
}

void BatchReporter::done() {
  const std::lock_guard lock(mutex_);
  ++done_;
  showProgress(done_ == total_);
}

void BatchReporter::finish(bool summary, int stop_signal, const std::string& more) {
  const std::lock_guard lock(mutex_);
  // Progress is shown on a terminal only, where the summary takes its place.
  clearLine();
  if (summary || stop_signal != 0) {
    const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
    char line[160];
    std::snprintf(line, sizeof line, "%s %zu of %zu in %.2f s", done_verb_.c_str(), done_, total_,
                  seconds);
    err_ << command_ << ": ";
    if (stop_signal != 0) {
      err_ << "stopped by SIG" << sigabbrev_np(stop_signal) << ": ";
    }
    err_ << line;
    if (failed_ > 0) {
      err_ << "; " << failed_ << " skipped, each named above";
    }
    if (folders_failed_ > 0) {
      err_ << "; " << folders_failed_ << (folders_failed_ == 1 ? " folder" : " folders")
           << " not read, named above";
    }
    err_ << more;
    // With 10 images, 6 done and 1 failed, 3 are reported as not begun. The comparison also keeps
    // the unsigned subtraction from wrapping.
    if (stop_signal != 0 && done_ + failed_ < total_) {
      err_ << "; " << total_ - done_ - failed_ << " not begun";
    }
    err_ << "\n";
  }
  err_.flush();
}

std::size_t BatchReporter::failures() const {
  const std::lock_guard lock(mutex_);
  return failed_ + folders_failed_;
}

void BatchReporter::clearLine() {
  // Without a progress line on show nothing is written, so output with progress off gets no escape
  // codes.
  if (shown_) {
    err_ << "\r\x1b[K";
    shown_ = false;
  }
}

void BatchReporter::showProgress(bool now) {
  if (!progress_) {
    return;
  }
  const auto at = Clock::now();
  if (!now && at - last_shown_ < kProgressInterval) {
    return;
  }
  // Forced redraws restart the interval too, so a done() right after a message does not draw
  // again.
  last_shown_ = at;
  const double seconds = std::chrono::duration<double>(at - started_).count();
  char line[128];
  // Failed images count as progress but not towards the rate: 6 done and 2 failed of 10 after 2 s
  // gives "8/10 images, 2 failed, 3 images/s".
  std::snprintf(line, sizeof line, "\r\x1b[K%zu/%zu images", done_ + failed_, total_);
  err_ << line;
  if (failed_ > 0) {
    err_ << ", " << failed_ << " failed";
  }
  if (seconds > 0) {
    std::snprintf(line, sizeof line, ", %.0f images/s", static_cast<double>(done_) / seconds);
    err_ << line;
  }
  // The line has no newline, so it is flushed to appear at once.
  err_.flush();
  shown_ = true;
}

}  // namespace yomitas::host
