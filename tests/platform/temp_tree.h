// A fresh host directory tree for one DOS-layer test: "A" is the usual drive, "outside" lies
// beside it for links that lead off the drive. Made in a test folder of its own, removed after.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_folder.h"

namespace yomitas::platform {

class TempTree {
 public:
  TempTree() : folder_("yomitas-dos") {
    std::filesystem::create_directory(folder_ / "A");
    std::filesystem::create_directory(folder_ / "outside");
  }

  std::filesystem::path path(const std::string& relative) const { return folder_ / relative; }
  std::filesystem::path drive() const { return folder_ / "A"; }

  std::filesystem::path file(const std::string& relative, const std::string& content) const {
    const std::filesystem::path at = folder_ / relative;
    std::filesystem::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary) << content;
    return at;
  }
  std::filesystem::path directory(const std::string& relative) const {
    std::filesystem::create_directories(folder_ / relative);
    return folder_ / relative;
  }

 private:
  yomitas::testing::TestFolder folder_;
};

}  // namespace yomitas::platform
