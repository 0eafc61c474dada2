// The host side of the drives: descriptors and directory streams that close themselves, what a
// host entry is once a link has been checked against its drive's directory, and the DOS time and
// date words of a host time stamp.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace yomitas::platform {

// Owns one host file descriptor.
class HostFd {
 public:
  HostFd() = default;
  explicit HostFd(int fd) : fd_(fd) {}
  ~HostFd() { reset(); }
  HostFd(HostFd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  HostFd& operator=(HostFd&& other) noexcept;
  HostFd(const HostFd&) = delete;
  HostFd& operator=(const HostFd&) = delete;

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  void reset();

 private:
  int fd_ = -1;
};

// Reads the names of one host directory, "." and ".." left out.
class HostDirectoryReader {
 public:
  explicit HostDirectoryReader(const std::string& path);
  ~HostDirectoryReader();
  HostDirectoryReader(const HostDirectoryReader&) = delete;
  HostDirectoryReader& operator=(const HostDirectoryReader&) = delete;

  bool isOpen() const { return dir_ != nullptr; }
  int error() const { return error_; }  // errno of a failed open
  const struct stat& info() const { return info_; }
  int fd() const;
  // False at the end. type is the dirent d_type (DT_UNKNOWN on some file systems).
  bool next(std::string& name, unsigned char& type);

 private:
  DIR* dir_ = nullptr;
  int error_ = 0;
  struct stat info_ {};
};

enum class HostKind : uint8_t { kAbsent, kFile, kDirectory, kOther };

struct HostEntry {
  HostKind kind = HostKind::kAbsent;
  // What to open: for a link its resolved target, otherwise dir_path/name (left empty when
  // the entry was found through an open directory).
  std::string path;
  struct stat info {};
};

// What name in the host directory dir_path (open as dir_fd, or AT_FDCWD) is to a drive whose
// canonical directory is root. A link counts only when its resolved target lies inside root; a
// dangling or escaping link is absent.
HostEntry classifyHostEntry(int dir_fd, const std::string& dir_path, const std::string& name,
                            const std::string& root);

// The names of the entries the reader's directory dir_path holds as a drive whose canonical
// directory is root sees them: a link that leads outside root or nowhere is left out, as if it
// did not exist. In the order the host gives them.
std::vector<std::string> readEntryNames(HostDirectoryReader& reader, const std::string& dir_path,
                                        const std::string& root);

bool liesInside(const std::string& resolved, const std::string& root);

struct DosStamp {
  uint16_t time = 0;  // hour << 11 | minute << 5 | second / 2
  uint16_t date = 0;  // (year - 1980) << 9 | month << 5 | day
};

// The stamp of a host modification time in local time, clamped to the years 1980..2107 that
// the date word can hold.
DosStamp dosStamp(std::time_t mtime);

}  // namespace yomitas::platform
