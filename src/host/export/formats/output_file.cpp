#include "host/export/formats/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/export/formats/export_error.h"

namespace yomitas::exporting {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const char* step, int error) {
  throw ExportError("cannot " + std::string(step) + " " + path.string() + ": " +
                    std::strerror(error));
}

}  // namespace

void writeWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    fail(path, "create", errno);
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      // A write that takes nothing without an error is a full device as well.
      const int error = count < 0 ? errno : ENOSPC;
      ::close(fd);
      fail(path, "write", error);
    }
    done += static_cast<std::size_t>(count);
  }
  // Some file systems report a failed write-back only here.
  if (::close(fd) != 0) {
    fail(path, "close", errno);
  }
}

}  // namespace yomitas::exporting
