// Folders resolved once each: every spelling of a folder (relative, through a link, with "..")
// gives the folder as the file system has it, the first time and every time after, so that the
// images of one folder are never told apart by how its name was written.
#include "host/batch/resolved_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

TEST(ResolvedFolders, EverySpellingGivesTheFolderItselfEachTime) {
  const testing::TestFolder top("resolved");
  fs::create_directories(top / "scans" / "day1");
  fs::create_directory_symlink("scans", top / "linked");
  const fs::path resolved = fs::canonical(top / "scans");
  const fs::path relative = fs::relative(top / "scans", fs::current_path());
  ASSERT_TRUE(relative.is_relative()) << relative;
  const fs::path spellings[] = {relative, top / "linked", top / "scans" / "day1" / "..",
                                top / "scans"};
  ResolvedFolders folders;
  for (const fs::path& spelling : spellings) {
    SCOPED_TRACE(spelling.string());
    // Asked twice: the second answer comes from what the first remembered.
    EXPECT_EQ(folders.folder(spelling), resolved);
    EXPECT_EQ(folders.folder(spelling), resolved);
    EXPECT_EQ(folders.entry(spelling / "A.IMG"), resolved / "A.IMG");
  }
  // A missing folder: what exists of it resolved, the rest kept.
  EXPECT_EQ(folders.folder(top / "linked" / "new" / "deeper"), resolved / "new" / "deeper");
  // A link as the last part of an entry stays the link.
  EXPECT_EQ(folders.entry(top / "linked"), fs::canonical(top.path()) / "linked");
}

}  // namespace
}  // namespace yomitas::host
