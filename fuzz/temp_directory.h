// A fresh directory, removed with everything in it when the owner goes. The DOS harnesses build
// real files in it, since the DOS layer is tested on disk. It is made in memory-backed storage
// (/dev/shm) where the system has it, since making and removing files on a disk's file system
// costs more than most runs; otherwise under the system's temporary directory.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace yomitas::fuzz {

class TempDirectory {
 public:
  TempDirectory() {
    std::string pattern = (parent() / "yomitas-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::filesystem::filesystem_error("mkdtemp", pattern,
                                              std::error_code(errno, std::generic_category()));
    }
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path parent() {
    const std::filesystem::path memory_backed = "/dev/shm";
    if (access(memory_backed.c_str(), W_OK | X_OK) == 0) {
      return memory_backed;
    }
    return std::filesystem::temp_directory_path();
  }

  std::filesystem::path path_;
};

}  // namespace yomitas::fuzz
