// A hidden directory under the output directory that one worker's temporary files go to before
// they are moved into place; removed with all it holds when the worker is done.
#pragma once

#include <filesystem>

namespace yomitas::host {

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
};

}  // namespace yomitas::host
