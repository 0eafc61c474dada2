// Whole-file reads, writes and records for the harnesses, with plain system calls: a stream read a
// character at a time costs more than most of the runs it checks. Neither ever waits: a read
// opens without blocking, so a FIFO reads as empty, and a write makes a new file only where
// nothing is in the way (not through a symbolic link, not into a FIFO).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace yomitas::fuzz {

// The file's bytes, or nothing when it cannot be opened.
inline std::optional<std::string> readFile(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::string bytes;
  std::array<char, 65536> chunk;
  ssize_t got = 0;
  while ((got = ::read(fd, chunk.data(), chunk.size())) > 0) {
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return bytes;
}

// Writes bytes to path and then, when length is not 0, makes the file that long (cut short, or
// zeros past the bytes). With replace an existing regular file is truncated first; without it
// only a name that is free is taken.
// Answers whether the whole file was written.
inline bool writeFile(const std::filesystem::path& path, const void* data, std::size_t size,
                      bool replace, std::size_t length = 0) {
  const int flags =
      O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (replace ? O_TRUNC : O_EXCL);
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) {
    return false;
  }
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::size_t written = 0;
  bool whole = true;
  while (whole && written < size) {
    const ssize_t put = ::write(fd, bytes + written, size - written);
    whole = put > 0;
    written += whole ? static_cast<std::size_t>(put) : 0;
  }
  if (whole && length > 0) {
    whole = ::ftruncate(fd, static_cast<off_t>(length)) == 0;
  }
  return ::close(fd) == 0 && whole;
}

// What shows that a file is unchanged: the same inode, size and modification and change times
// (any write moves the change time, and nothing can set it back), and for a file of up to
// bytes_kept bytes the same bytes too. Reading large files whole for every input would cost
// more than the run.
struct FileRecord {
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};
  timespec changed{};
  std::optional<std::string> bytes;

  bool operator==(const FileRecord& other) const {
    return inode == other.inode && size == other.size && same(modified, other.modified) &&
           same(changed, other.changed) && bytes == other.bytes;
  }
  static bool same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

inline FileRecord recordFile(const std::filesystem::path& path, off_t bytes_kept = 4096) {
  FileRecord recorded;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    return recorded;
  }
  recorded.inode = info.st_ino;
  recorded.size = info.st_size;
  recorded.modified = info.st_mtim;
  recorded.changed = info.st_ctim;
  if (info.st_size <= bytes_kept) {
    recorded.bytes = readFile(path);
  }
  return recorded;
}

}  // namespace yomitas::fuzz
