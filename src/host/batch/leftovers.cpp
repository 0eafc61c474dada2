#include "host/batch/leftovers.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

#include "host/batch/scratch_directory.h"
#include "host/support/replace_file.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomLength = 6;

// prefix and six letters or digits, as the names this program picks at random are.
bool hasMadeName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Removes the entry when it is a leftover: of the kind its name says, old enough, and held by no
// one (the lock taken here, without waiting, is then held while it goes).
bool removeIfLeft(const fs::path& entry, bool directory, const timespec& started) {
  struct stat info {};
  if (::lstat(entry.c_str(), &info) != 0 ||
      (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) ||
      !before(info.st_mtim, started)) {
    return false;
  }
  const int fd =
      ::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
  if (fd < 0) {
    return false;
  }
  struct stat opened {};
  bool removed = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
      opened.st_dev == info.st_dev && opened.st_ino == info.st_ino) {
    std::error_code error;
    removed = directory ? fs::remove_all(entry, error) > 0 : fs::remove(entry, error);
  }
  ::close(fd);
  return removed;
}

}  // namespace

timespec leftoverClock() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

std::size_t removeLeftovers(const std::vector<fs::path>& folders, const timespec& started) {
  std::size_t removed = 0;
  for (const fs::path& folder : std::set<fs::path>(folders.begin(), folders.end())) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      const bool scratch = hasMadeName(name, kScratchPrefix);
      if (scratch || hasMadeName(name, kTemporaryPrefix)) {
        removed += removeIfLeft(it->path(), scratch, started) ? 1 : 0;
      }
    }
  }
  return removed;
}

}  // namespace yomitas::host
