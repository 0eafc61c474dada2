// Where the running executable lies without /proc: the name it was started by, resolved from the
// working directory when it holds a slash, else looked up along PATH as the shell does.
#include "host/support/own_executable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

void program(const fs::path& at, mode_t mode) {
  fs::create_directories(at.parent_path());
  std::ofstream(at) << "#!/bin/sh\n";
  ::chmod(at.c_str(), mode);
}

TEST(OwnExecutable, WithoutProcTheStartedNameAndPathFindIt) {
  const testing::TestFolder top("own-executable");
  const fs::path real = fs::canonical(top.path());
  program(top / "bin" / "yomitas", 0755);
  program(top / "plain" / "yomitas", 0644);  // not executable: passed over
  fs::create_symlink(top / "bin" / "yomitas", top / "link");
  const fs::path no_proc = top / "no-proc" / "exe";
  const std::string plain = (top / "plain").string();
  const std::string path_list =
      (top / "empty").string() + ":" + (top / "plain").string() + ":" + (top / "bin").string();
  struct Case {
    const char* name;
    std::string started_as;
    const char* search_path;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {"a path", (top / "bin" / "yomitas").string(), nullptr, real / "bin" / "yomitas"},
      {"a link, followed", (top / "link").string(), nullptr, real / "bin" / "yomitas"},
      {"a bare name along PATH", "yomitas", path_list.c_str(), real / "bin" / "yomitas"},
      {"not on PATH", "yomitas", plain.c_str(), std::nullopt},
      {"no PATH", "yomitas", nullptr, std::nullopt},
      {"no name", "", path_list.c_str(), std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ownExecutable(c.started_as, no_proc, c.search_path), c.found) << c.name;
  }
  // With /proc its link wins.
  fs::create_directories(no_proc.parent_path());
  fs::create_symlink("/elsewhere/yomitas", no_proc);
  EXPECT_EQ(ownExecutable("yomitas", no_proc, path_list.c_str()), fs::path("/elsewhere/yomitas"));
}

}  // namespace
}  // namespace yomitas::host
