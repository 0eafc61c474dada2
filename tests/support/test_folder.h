// A folder of the test's own: made fresh under the test temporary directory with a name unique to
// this process and this folder (mkdtemp), and removed with all it holds when the test is done, so
// that two test runs on one machine never share a path.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

namespace yomitas::testing {

class TestFolder {
 public:
  explicit TestFolder(const std::string& prefix = "yomitas") {
    std::string pattern = (std::filesystem::path(::testing::TempDir()) / (prefix + "-XXXXXX"));
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("cannot make a test folder from " + pattern);
    }
    path_ = pattern;
  }
  ~TestFolder() {
    std::error_code ignored;
    // A test may leave a folder without permissions behind; give them back so it can go.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace yomitas::testing
