/*
 * Moves exported bytes through file descriptors, and lets a writer that knows only descriptors
 * return its file as a vector. For that, bytesWrittenBy hands the writer an anonymous file in
 * memory and reads it back once the writer has returned. Failed system calls become ExportError,
 * while reads and writes interrupted by a signal are repeated.
 */
#include "host/export/formats/stack_frames.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/export/formats/export_error.h"

namespace yomitas::exporting {
namespace {

[[noreturn]] void failed(const char* step) {
  throw ExportError(std::string("cannot ") + step + ": " + std::strerror(errno));
}

class MemoryFile {
 public:
  MemoryFile() : fd_(::memfd_create("yomitas-export-file", MFD_CLOEXEC)) {
    // A throw from the constructor skips the destructor, so close is not called on a negative
    // descriptor.
    if (fd_ < 0) {
      failed("make a file in memory");
    }
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  ~MemoryFile() { ::close(fd_); }

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::span<const uint8_t, viewer::kImageBytes> noSamples() {
  // Static, so that the span returned outlives the call.
  static const viewer::CountImage kNone{};
  return kNone;
}

std::vector<uint8_t> bytesWrittenBy(const std::function<void(int fd)>& fill) {
  const MemoryFile file;
  fill(file.fd());
  struct stat info {};
  if (::fstat(file.fd(), &info) != 0) {
    failed("measure a file in memory");
  }
  std::vector<uint8_t> bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread takes its own offset, so it does not matter where fill left the descriptor's.
    const ssize_t count =
        ::pread(file.fd(), bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      failed("read a file in memory");
    }
    done += static_cast<std::size_t>(count);
  }
  return bytes;
}

void writeAllTo(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0) {
      failed("write the file");
    }
    // A write may take only part of the bytes; the next one continues with the rest.
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
}

}  // namespace yomitas::exporting
