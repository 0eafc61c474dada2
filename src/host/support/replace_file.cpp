#include "host/support/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/support/host_error.h"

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

// Moves the new file onto the name. Where a file already holds the name the two are swapped and
// the old one then removed: the name holds a whole file throughout, as with a plain rename, but
// ext4 does not start writing the new file out at once, which it does when a rename replaces a
// file (that made replacing a screen's four dumps cost some 3 ms). A directory of that name is
// left to the plain rename, which refuses it.
bool moveIntoPlace(const std::string& from, const std::filesystem::path& to) {
  struct stat held {};
  if (::lstat(to.c_str(), &held) == 0 && !S_ISDIR(held.st_mode) &&
      ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
    return ::unlink(from.c_str()) == 0;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// A new file beside path under a hidden name of fixed length, made with O_EXCL (a new file,
// whatever else the directory holds) and mode 0666, which the umask narrows as for any new file.
int createTemporary(const std::filesystem::path& path, std::string& temporary) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    // getrandom rather than std::random_device: constructing one probes the processor with cpuid,
    // which a virtual machine traps, and this runs for every file a batch writes.
    std::array<unsigned char, 6> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
      return -1;
    }
    std::string name(kTemporaryPrefix);
    for (const unsigned char byte : random) {
      name += kLetters[byte % kLetters.size()];
    }
    temporary = path.parent_path() / name;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

}  // namespace

void replaceFile(const std::filesystem::path& path, std::string_view bytes, FileSync sync) {
  replaceFile(
      path, [bytes](const WritePiece& write) { write(bytes); }, sync);
}

void replaceFile(const std::filesystem::path& path,
                 const std::function<void(const WritePiece&)>& produce, FileSync sync) {
  std::string temporary;
  const int fd = createTemporary(path, temporary);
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
  if (written && sync == FileSync::kFlushed && ::fsync(fd) != 0) {
    written = false;
    write_error = errno;
  }
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || !moveIntoPlace(temporary, path)) {
    const int error = !written ? write_error : errno;
    ::unlink(temporary.c_str());
    throw HostError("cannot write " + path.string() + ": " + std::strerror(error));
  }
}

void flushDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool flushed = fd >= 0 && ::fsync(fd) == 0;
  const int error = errno;
  if (fd >= 0) {
    ::close(fd);
  }
  if (!flushed) {
    throw HostError("cannot flush the directory " + directory.string() + ": " +
                    std::strerror(error));
  }
}

}  // namespace yomitas::host
