#include "host/batch/batch_reporter.h"

#include <cstdio>
#include <ostream>

namespace yomitas::host {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);

}  // namespace

BatchReporter::BatchReporter(std::ostream& err, std::string command, std::size_t total,
                             bool progress)
    : err_(err),
      command_(std::move(command)),
      total_(total),
      progress_(progress),
      started_(Clock::now()) {}

void BatchReporter::failed(const std::filesystem::path& source, const std::string& reason) {
  const std::lock_guard lock(mutex_);
  ++failed_;
  clearLine();
  err_ << command_ << ": " << source.string() << ": " << reason << "\n";
  showProgress(true);
}

void BatchReporter::done() {
  const std::lock_guard lock(mutex_);
  ++done_;
  showProgress(done_ == total_);
}

void BatchReporter::finish() {
  const std::lock_guard lock(mutex_);
  if (shown_) {
    showProgress(true);
    err_ << "\n";
  }
  err_.flush();
}

std::size_t BatchReporter::failures() const {
  const std::lock_guard lock(mutex_);
  return failed_;
}

void BatchReporter::clearLine() {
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
  last_shown_ = at;
  const double seconds = std::chrono::duration<double>(at - started_).count();
  char line[128];
  std::snprintf(line, sizeof line, "\r\x1b[K%zu/%zu images", done_ + failed_, total_);
  err_ << line;
  if (failed_ > 0) {
    err_ << ", " << failed_ << " failed";
  }
  if (seconds > 0) {
    std::snprintf(line, sizeof line, ", %.0f images/s", static_cast<double>(done_) / seconds);
    err_ << line;
  }
  err_.flush();
  shown_ = true;
}

}  // namespace yomitas::host
