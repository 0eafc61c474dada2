#include "host/support/replace_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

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
// file (bench/host_bench measures a screen's four dumps replaced). A directory of that name is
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
// A hidden name of fixed length beside path, picked at random; false with errno set when no
// random bytes could be had.
bool temporaryName(const std::filesystem::path& path, std::string& temporary) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // getrandom rather than std::random_device: constructing one probes the processor with cpuid,
  // which a virtual machine traps, and this runs for every file a batch writes.
  std::array<unsigned char, 6> random{};
  if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
    return false;
  }
  std::string name(kTemporaryPrefix);
  for (const unsigned char byte : random) {
    name += kLetters[byte % kLetters.size()];
  }
  temporary = path.parent_path() / name;
  return true;
}

// A temporary file holds a lock (flock) while this process has it open, so that a batch that
// cleans up after processes that were killed passes it over: the lock ends with the process.
void holdLock(int fd) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
}

int createTemporary(const std::filesystem::path& path, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!temporaryName(path, temporary)) {
      return -1;
    }
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      holdLock(fd);
    }
    if (fd >= 0 || errno != EEXIST) {
      return fd;
    }
  }
  return -1;
}

// A new file in path's folder that has no name yet; fd() is negative when the file system makes
// none (or the folder cannot be written: the named temporary file then reports why).
class UnnamedFile {
 public:
  explicit UnnamedFile(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.parent_path();
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  }
  UnnamedFile(const UnnamedFile&) = delete;
  UnnamedFile& operator=(const UnnamedFile&) = delete;
  ~UnnamedFile() { close(); }

  int fd() const { return fd_; }
  // The name through which linkat gives the file a name without privileges.
  std::string procPath() const { return "/proc/self/fd/" + std::to_string(fd_); }
  void close() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

// Has fill write the file, and flushes it with kFlushed; throws HostError naming path.
void writeOrThrow(int fd, const std::filesystem::path& path, const FillFile& fill, FileSync sync) {
  fill(fd);
  if (sync == FileSync::kFlushed && ::fsync(fd) != 0) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

// Links the unnamed file under a hidden name beside path; 0, or the errno of the failure. Where
// no link can be made at all (no /proc), the bytes are copied into a named temporary file, which
// is flushed again with kFlushed.
int giveTemporaryName(const UnnamedFile& unnamed, const std::filesystem::path& path, FileSync sync,
                      std::string& temporary) {
  holdLock(unnamed.fd());  // before it has a name another process could see
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (!temporaryName(path, temporary)) {
      return errno;
    }
    if (::linkat(AT_FDCWD, unnamed.procPath().c_str(), AT_FDCWD, temporary.c_str(),
                 AT_SYMLINK_FOLLOW) == 0) {
      return 0;
    }
    if (errno != EEXIST) {
      break;
    }
  }
  const int fd = createTemporary(path, temporary);
  if (fd < 0) {
    return errno;
  }
  const int copy_error = copyFile(unnamed.fd(), fd, sync);
  if (::close(fd) != 0 || copy_error != 0) {
    const int error = copy_error != 0 ? copy_error : errno;
    ::unlink(temporary.c_str());
    return error;
  }
  return 0;
}

// Copies size bytes from offset 0 by read and write, for where the kernel copies none itself.
bool copyByReading(int from, int to, off_t size) {
  std::array<char, 65536> buffer{};
  for (off_t offset = 0; offset < size;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      if (got == 0) {
        errno = EIO;  // the file ended before its size
      }
      return false;
    }
    if (!writeAll(to, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return false;
    }
    offset += got;
  }
  return true;
}

}  // namespace

void replaceFile(const std::filesystem::path& path, std::string_view bytes, FileSync sync) {
  replaceFile(
      path, [bytes](const WritePiece& write) { write(bytes); }, sync);
}

void replaceFile(const std::filesystem::path& path,
                 const std::function<void(const WritePiece&)>& produce, FileSync sync) {
  replaceFileThrough(
      path,
      [&](int fd) {
        bool written = true;
        int error = 0;
        produce([&](std::string_view piece) {
          if (written && !writeAll(fd, piece)) {
            written = false;
            error = errno;
          }
        });
        if (!written) {
          throw HostError("cannot write " + path.string() + ": " + std::strerror(error));
        }
      },
      sync);
}

void writeBytes(int fd, std::string_view bytes, const std::filesystem::path& path) {
  if (!writeAll(fd, bytes)) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

void replaceFileThrough(const std::filesystem::path& path, const FillFile& fill, FileSync sync) {
  // First as a file without a name in the folder (O_TMPFILE), given its name once whole: one
  // change to the folder instead of a create and a rename. Jobs writing into one folder at once
  // wait on that folder's lock for every change, which made the two changes cost four times the
  // CPU of the one. File systems without unnamed files get the named temporary file.
  UnnamedFile unnamed(path);
  if (unnamed.fd() >= 0) {
    writeOrThrow(unnamed.fd(), path, fill, sync);
    if (::linkat(AT_FDCWD, unnamed.procPath().c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) ==
        0) {
      return;
    }
    // The name is held (or the link cannot be made here): the whole file goes under a hidden name
    // beside it, from which it replaces what holds the name.
    std::string temporary;
    const int error = giveTemporaryName(unnamed, path, sync, temporary);
    if (error != 0) {
      throw HostError("cannot write " + path.string() + ": " + std::strerror(error));
    }
    unnamed.close();
    if (!moveIntoPlace(temporary, path)) {
      const int move_error = errno;
      ::unlink(temporary.c_str());
      throw HostError("cannot write " + path.string() + ": " + std::strerror(move_error));
    }
    return;
  }
  std::string temporary;
  const int fd = createTemporary(path, temporary);
  if (fd < 0) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  try {
    writeOrThrow(fd, path, fill, sync);
  } catch (...) {
    ::close(fd);
    ::unlink(temporary.c_str());
    throw;
  }
  const bool closed = ::close(fd) == 0;
  if (!closed || !moveIntoPlace(temporary, path)) {
    const int error = errno;
    ::unlink(temporary.c_str());
    throw HostError("cannot write " + path.string() + ": " + std::strerror(error));
  }
}

namespace {

// Opens the special file at path for writing: a socket is connected to, anything else opened.
int openSpecial(const std::filesystem::path& path, bool socket) {
  if (!socket) {
    int fd = -1;
    while ((fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    return fd;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.native().size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::copy(path.native().begin(), path.native().end(), address.sun_path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void writeIntoSpecial(const std::filesystem::path& path, std::string_view bytes, bool socket) {
  const int fd = openSpecial(path, socket);
  if (fd < 0) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  const bool written = writeAll(fd, bytes);
  const int error = errno;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    throw HostError("cannot write " + path.string() + ": " +
                    std::strerror(written ? errno : error));
  }
}

bool isSpecial(mode_t mode) {
  return S_ISCHR(mode) || S_ISBLK(mode) || S_ISFIFO(mode) || S_ISSOCK(mode);
}

}  // namespace

std::filesystem::path outputFileTarget(const std::filesystem::path& path) {
  struct stat named {};
  struct stat target {};
  if (::lstat(path.c_str(), &named) == 0 && S_ISLNK(named.st_mode) &&
      ::stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode)) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (!error) {
      return resolved;
    }
  }
  return path;
}

void writeOutputFile(const std::filesystem::path& path, std::string_view bytes, FileSync sync) {
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0 && isSpecial(named.st_mode)) {
    writeIntoSpecial(path, bytes, S_ISSOCK(named.st_mode));
    return;
  }
  const std::filesystem::path target = outputFileTarget(path);
  replaceFile(target, bytes, sync);
  if (sync == FileSync::kFlushed) {
    const std::filesystem::path folder = target.parent_path();
    flushDirectory(folder.empty() ? std::filesystem::path(".") : folder);
  }
}

int copyFile(int from, int to, FileSync sync) {
  const off_t size = ::lseek(from, 0, SEEK_END);
  if (size < 0) {
    return errno;
  }
  off_t offset = 0;
  bool copied = true;
  while (copied && offset < size) {
    const ssize_t moved =
        ::copy_file_range(from, &offset, to, nullptr, static_cast<std::size_t>(size - offset), 0);
    if (moved < 0 && offset == 0 &&
        (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      // Refused before any byte moved (across file systems on older kernels, some file systems
      // or sandboxes): the same bytes by read and write.
      copied = copyByReading(from, to, size);
      break;
    }
    copied = moved > 0;
    if (moved == 0) {
      errno = EIO;  // the file ended before its size
    }
  }
  if (!copied) {
    return errno != 0 ? errno : EIO;
  }
  if (sync == FileSync::kFlushed && ::fsync(to) != 0) {
    return errno;
  }
  return 0;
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
