// Host descriptors, directory streams, link containment and DOS time stamps.
#include "platform/dos_host.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

namespace yomitas::platform {
namespace {

// Decides what of the host file system a drive may see. A HostDirectoryReader streams the names of
// one open directory, and readEntryNames hands links and entries of unknown type to
// classifyHostEntry, which resolves a link and lets liesInside compare its target with the drive's
// root. That comparison is textual, so the root must already be canonical. dosStamp stands apart
// and packs a modification time into the two DOS words.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2107;
constexpr DosStamp kEarliestStamp{0, 1 << 5 | 1};                                   // 1980-01-01
constexpr DosStamp kLatestStamp{23 << 11 | 59 << 5 | 29, 127 << 9 | 12 << 5 | 31};  // 2107-12-31

HostKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return HostKind::kFile;
  }
  return S_ISDIR(mode) ? HostKind::kDirectory : HostKind::kOther;
}

}  // namespace

HostFd& HostFd::operator=(HostFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and leave -1.
  if (this != &other) {
    reset();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void HostFd::reset() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

HostDirectoryReader::HostDirectoryReader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return;
  }
  // A successful fdopendir takes over fd, and closedir then closes it, so fd is closed by hand
  // only on failure. In that case dir_ stays null, which isOpen reports.
  if (::fstat(fd, &info_) != 0 || (dir_ = ::fdopendir(fd)) == nullptr) {
    error_ = errno;
    ::close(fd);
  }
}

HostDirectoryReader::~HostDirectoryReader() {
  if (dir_ != nullptr) {
    ::closedir(dir_);
  }
}

int HostDirectoryReader::fd() const {
  return dir_ == nullptr ? -1 : ::dirfd(dir_);
}

bool HostDirectoryReader::next(std::string& name, unsigned char& type) {
  if (dir_ == nullptr) {
    return false;
  }
  while (const dirent* entry = ::readdir(dir_)) {
    const std::string_view found(entry->d_name);
    if (found == "." || found == "..") {
      continue;
    }
    // Copied, because the dirent may be overwritten by the next readdir.
    name.assign(found);
    type = entry->d_type;
    return true;
  }
  return false;
}

bool liesInside(const std::string& resolved, const std::string& root) {
  if (root == "/" || resolved == root) {
    return true;
  }
  // The slash test keeps siblings out: with root "/dos/a", "/dos/ab/x" shares the prefix but has
  // 'b' at index 6.
  return resolved.size() > root.size() && resolved.compare(0, root.size(), root) == 0 &&
         resolved[root.size()] == '/';
}

HostEntry classifyHostEntry(int dir_fd, const std::string& dir_path, const std::string& name,
                            const std::string& root) {
  HostEntry entry;
  // A listing stats every entry through the open directory, so it builds no path for them.
  if (dir_fd == AT_FDCWD) {
    entry.path = dir_path + '/' + name;
  }
  const char* at = dir_fd == AT_FDCWD ? entry.path.c_str() : name.c_str();
  // Not following links makes a link show up as one, so its target is checked before use.
  if (::fstatat(dir_fd, at, &entry.info, AT_SYMLINK_NOFOLLOW) != 0) {
    return {};
  }
  if (S_ISLNK(entry.info.st_mode)) {
    const std::string link = dir_path + '/' + name;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(link.c_str(), nullptr),
                                                               &std::free);
    // The stat replaces the link's own data with its target's, so kind, size and time describe the
    // target.
    if (resolved == nullptr || !liesInside(resolved.get(), root) ||
        ::stat(resolved.get(), &entry.info) != 0) {
      return {};
    }
    entry.path = resolved.get();
  }
  entry.kind = kindOf(entry.info.st_mode);
  return entry;
}

std::vector<std::string> readEntryNames(HostDirectoryReader& reader, const std::string& dir_path,
                                        const std::string& root) {
  std::vector<std::string> names;
  std::string name;
  unsigned char type = DT_UNKNOWN;
  // Other types are taken as the directory gives them and cost no stat.
  while (reader.next(name, type)) {
    // A link that leads outside the drive or nowhere does not exist here and takes no name.
    if ((type == DT_LNK || type == DT_UNKNOWN) &&
        classifyHostEntry(reader.fd(), dir_path, name, root).kind == HostKind::kAbsent) {
      continue;
    }
    names.push_back(name);
  }
  return names;
}

DosStamp dosStamp(std::time_t mtime) {
  std::tm local{};
  if (::localtime_r(&mtime, &local) == nullptr) {
    return mtime < 0 ? kEarliestStamp : kLatestStamp;
  }
  // Compared as tm_year so that a far-future year cannot overflow the addition.
  if (local.tm_year < kFirstYear - 1900) {
    return kEarliestStamp;
  }
  if (local.tm_year > kLastYear - 1900) {
    return kLatestStamp;
  }
  // For 1999-12-31 23:59:59 the time is 23, 59, 29 (0xBF7D) and the date 19, 12, 31 (0x279F).
  // tm_mon counts from 0, hence the + 1.
  const int year = local.tm_year + 1900;
  return DosStamp{
      static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2),
      static_cast<uint16_t>((year - kFirstYear) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday)};
}

}  // namespace yomitas::platform
