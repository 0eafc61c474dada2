// A hidden directory under the output directory that one worker's temporary files go to before
// they are moved into place; removed with all it holds when the worker is done. It holds a lock
// (flock) while it lives, which ends with the process, so that one left by a process that was
// killed can be told from one in use (see leftovers.h).
#pragma once

#include <filesystem>
#include <string_view>

namespace yomitas::host {

// A scratch directory's name: this prefix and six characters.
inline constexpr std::string_view kScratchPrefix = ".yomitas-render-";

class ScratchDirectory {
 public:
  // Throws HostError when the directory cannot be made.
  explicit ScratchDirectory(const std::filesystem::path& parent);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int lock_fd_ = -1;
};

}  // namespace yomitas::host
