// A disk of a few kilobytes for tests of a full disk: a tmpfs of that size mounted on a folder of
// the test's own, unmounted when done; mounted read-only, a folder that no one may write, root
// included. Mounting needs root's power to mount; where it is refused, mounted() is false and
// error() says why, so that the test can skip.
#pragma once

#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace yomitas::testing {

enum class DiskAccess : bool { kReadWrite, kReadOnly };

class SmallDisk {
 public:
  SmallDisk(const std::filesystem::path& where, int kilobytes,
            DiskAccess access = DiskAccess::kReadWrite)
      : path_(where) {
    std::error_code ignored;
    std::filesystem::create_directories(path_, ignored);
    const std::string size = "size=" + std::to_string(kilobytes) + "k";
    const unsigned long read_only = access == DiskAccess::kReadOnly ? MS_RDONLY : 0;
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV | read_only,
                       size.c_str()) == 0;
    if (!mounted_) {
      error_ = "cannot mount a tmpfs of " + std::to_string(kilobytes) + " KB on " + path_.string() +
               ": " + std::strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) {
      ::umount2(path_.c_str(), MNT_DETACH);
    }
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace yomitas::testing
