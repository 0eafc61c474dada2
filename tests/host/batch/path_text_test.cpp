// Paths as texts against std::filesystem::path itself: the cut before the last part and the join
// must give the very texts the library gives, or messages and output names would change; and a
// folder's entries resolved from its text as from its path.
#include "host/batch/path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/batch/resolved_folders.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

TEST(PathText, CutAndJoinAsTheLibraryDoes) {
  for (const char* text :
       {"I.IMG", "k/I.IMG", "k//I.IMG", "/I.IMG", "//I.IMG", "///a//b", "a/./b", "/tmp/x/y.IMG",
        "a/.b", "..IMG", ".", "..", "a/.", "a/..", "a/", "/", ""}) {
    const fs::path path(text);
    const auto parts = pathParts(text);
    const bool a_name = path.has_filename() && path.filename() != "." && path.filename() != "..";
    ASSERT_EQ(parts.has_value(), a_name) << text;
    if (parts) {
      EXPECT_EQ(parts->folder, path.has_parent_path() ? path.parent_path().native() : ".") << text;
      EXPECT_EQ(parts->name, path.filename().native()) << text;
    }
  }
  for (const auto& [folder, name] : {std::pair{"out", "I.png"},
                                     {"out/", "I.png"},
                                     {"/", "I.png"},
                                     {"", "I.png"},
                                     {"out", "sub/I.png"},
                                     {"a//", "b"}}) {
    EXPECT_EQ(joinedPath(folder, name), (fs::path(folder) / name).native()) << folder;
  }
}

TEST(PathText, EntriesResolveFromTheFolderTextAsFromItsPath) {
  const yomitas::testing::TestFolder folder("yomitas-path-text");
  fs::create_directories(folder / "real" / "sub");
  fs::create_directory_symlink(folder / "real", folder / "link");
  std::ofstream(folder / "real" / "I.IMG") << "x";
  fs::create_symlink(folder / "real" / "I.IMG", folder / "real" / "L.IMG");
  const std::string top = folder.path().native();
  for (const std::string& text :
       {top + "/link/I.IMG", top + "/link/L.IMG", top + "/link/sub/../I.IMG", top + "/missing/I",
        top + "/link/missing/deeper/I", top + "/link/.", top + "/link/", top + "//link//I.IMG"}) {
    ResolvedFolders by_path;
    ResolvedFolders by_text;
    EXPECT_EQ(by_text.entryText(text), by_path.entry(text).native()) << text;
    // A second time, from what the first left remembered.
    EXPECT_EQ(by_text.entryText(text), by_path.entry(text).native()) << text;
  }
}

}  // namespace
}  // namespace yomitas::host
