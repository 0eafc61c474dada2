#include "host/printer/printer_outputs.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace yomitas::host {
namespace {

// The raw stream is written in pieces of this size, and at each page's end.
constexpr std::size_t kRawPieceBytes = 65536;
// How often a raw file that takes nothing is tried again while the run is not being stopped.
constexpr int kRawRetryMs = 50;

}  // namespace

PrinterOutputs::PrinterOutputs(platform::Machine& machine,
                               const std::optional<std::filesystem::path>& raw_file,
                               std::filesystem::path pages_directory, Events events)
    : raw_path_(raw_file),
      pages_(std::move(pages_directory)),
      events_(std::move(events)),
      printer_(machine.characterGenerator(), [this](const PrintedPage& page) { pageEnded(page); }) {
  if (raw_path_) {
    openRaw();
    raw_buffer_.reserve(kRawPieceBytes);
  }
  machine.printer().addSink([this](uint8_t byte) { receive(byte); });
}

// Opens the raw file for appending. Without a stop to ask, a FIFO is waited on until a reader
// opens it; with one, it is opened without waiting and tried again until a reader comes or the
// run is stopped, which gives the raw file up.
void PrinterOutputs::openRaw() {
  const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (events_.stopped ? O_NONBLOCK : 0);
  for (;;) {
    raw_fd_ = ::open(raw_path_->c_str(), flags, 0666);
    if (raw_fd_ >= 0) {
      return;
    }
    if (errno != ENXIO || !events_.stopped) {
      throw HostError("cannot open --printer " + raw_path_->string() + ": " + std::strerror(errno));
    }
    if (!waitForRaw(0)) {  // a FIFO no one reads yet
      fail(HostError("cannot open --printer " + raw_path_->string() +
                     ": no one read it before the run was stopped"));
      return;
    }
  }
}

// Waits a little for the raw file to be ready for `events` (none: only the time); false once the
// run is being stopped.
bool PrinterOutputs::waitForRaw(short events) const {
  if (events_.stopped()) {
    return false;
  }
  pollfd ready{events == 0 ? -1 : raw_fd_, events, 0};
  ::poll(&ready, 1, kRawRetryMs);
  return !events_.stopped();
}

PrinterOutputs::~PrinterOutputs() {
  if (raw_fd_ >= 0) {
    ::close(raw_fd_);  // only when the run ended without powerOff(), by an exception
  }
}

void PrinterOutputs::fail(const HostError& error) {
  failed_ = true;
  if (!events_.failed) {
    throw error;
  }
  events_.failed(error);
}

void PrinterOutputs::receive(uint8_t byte) {
  if (raw_fd_ >= 0) {
    raw_buffer_.push_back(static_cast<char>(byte));
    if (raw_buffer_.size() >= kRawPieceBytes) {
      writeRaw();
    }
  }
  printer_.receive(byte);
}

// Writes out what the buffer holds. On a failure the raw file is given up (the bytes after it
// would not follow on from what it holds) and the reason, errno as the write left it, reported.
void PrinterOutputs::writeRaw() {
  std::string_view left = raw_buffer_;
  while (raw_fd_ >= 0 && !left.empty()) {
    const ssize_t written = ::write(raw_fd_, left.data(), left.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0 && errno == EAGAIN) {
      if (waitForRaw(POLLOUT)) {
        continue;  // a pipe that is full: its reader has not taken the bytes yet
      }
      ::close(raw_fd_);
      raw_fd_ = -1;
      fail(HostError("cannot write --printer " + raw_path_->string() +
                     ": its reader took no more before the run was stopped; " +
                     std::to_string(left.size()) + " bytes were not written"));
      break;
    }
    if (written <= 0) {
      const std::string reason = written < 0 ? std::strerror(errno) : "nothing was written";
      ::close(raw_fd_);
      raw_fd_ = -1;
      fail(HostError("cannot write --printer " + raw_path_->string() + ": " + reason));
      break;
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
  raw_buffer_.clear();
}

void PrinterOutputs::closeRaw() {
  writeRaw();
  if (raw_fd_ < 0) {
    return;
  }
  const int closed = ::close(raw_fd_);
  raw_fd_ = -1;
  if (closed != 0) {
    fail(HostError("cannot write --printer " + raw_path_->string() + ": " + std::strerror(errno)));
  }
}

void PrinterOutputs::pageEnded(const PrintedPage& page) {
  writeRaw();  // the raw file holds the page's bytes by the time the page is there
  std::filesystem::path png;
  try {
    png = pages_.write(page);
    if (events_.written) {
      events_.written(png);
    }
  } catch (const HostError& error) {
    fail(HostError("page not saved: " + std::string(error.what())));
  }
  if (page.cut_short && events_.cut_short) {
    events_.cut_short(png, page.height_dots);
  }
}

void PrinterOutputs::powerOff() {
  printer_.powerOff();
  if (raw_path_) {
    closeRaw();
  }
}

}  // namespace yomitas::host
