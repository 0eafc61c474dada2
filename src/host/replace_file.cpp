#include "host/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/host_error.h"

namespace yomitas::host {
namespace {

// Writes all bytes to the descriptor; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

void replaceFile(const std::filesystem::path& path, std::string_view bytes) {
  replaceFile(path, [bytes](const WritePiece& write) { write(bytes); });
}

void replaceFile(const std::filesystem::path& path,
                 const std::function<void(const WritePiece&)>& produce) {
  // mkstemp creates the file with O_EXCL: a new file, whatever else the directory holds.
  std::string temporary = (path.parent_path() / ("." + path.filename().string() + ".XXXXXX"));
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  bool written = true;
  int write_error = 0;
  try {
    produce([&](std::string_view piece) {
      if (written && !writeAll(fd, piece)) {
        written = false;
        write_error = errno;
      }
    });
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  // mkstemp gives 0600; a dump is as readable as any file written the ordinary way.
  if (written && ::fchmod(fd, 0644) != 0) {
    written = false;
    write_error = errno;
  }
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = !written ? write_error : errno;
    ::unlink(temporary.c_str());
    throw HostError("cannot write " + path.string() + ": " + std::strerror(error));
  }
}

}  // namespace yomitas::host
