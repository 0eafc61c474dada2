// How --stack lays out a batch's stacks: refused whole when it would hold more frames than its
// format takes (the limit lowered here, so that no 65,536 images are needed), or when a name is
// still another folder's after the paths have told them apart.
#include "host/export/command/export_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

host::BatchJob job(const fs::path& folder, const std::string& name, const fs::path& stem) {
  return {folder / name, stem, folder, nullptr, name, host::TypedPath{"A:\\" + name}};
}

TEST(StackLayout, AStackOfMoreFramesThanItsFormatTakesIsRefusedNamingTheLimit) {
  const std::vector<host::BatchJob> jobs = {job("/d/p1", "A.IMG", "A"), job("/d/p1", "B.IMG", "B"),
                                            job("/d/p2", "A.IMG", "A")};
  ExportLayout layout = layoutExport(jobs);
  layoutStacks(layout, {}, {1, "this format holds 1 frame"});
  ASSERT_EQ(layout.groups.size(), 2u);
  EXPECT_EQ(layout.groups[0].refused, "it would hold 2 frames, and this format holds 1 frame");
  EXPECT_EQ(layout.groups[1].refused, std::nullopt);
  EXPECT_EQ(layout.groups[1].stack_stem, "p2");
}

// Names that differ are kept as they are: /d/p1 named (p1) and /x/d/p1 found below /x (d/p1).
// Two that no more of their paths can tell apart (here /p1 and a folder /q whose images a link
// shows as p1/ below the folder named) leave the name to the first folder's stack.
TEST(StackLayout, NamesDifferingAreKeptAndOneStillSharedStaysWithTheFirstFolder) {
  const std::vector<host::BatchJob> differing = {job("/d/p1", "A.IMG", "A"),
                                                 job("/x/d/p1", "A.IMG", "d/p1/A")};
  ExportLayout layout = layoutExport(differing);
  layoutStacks(layout, {}, {});
  ASSERT_EQ(layout.groups.size(), 2u);
  EXPECT_EQ(layout.groups[0].stack_stem, "p1");
  EXPECT_EQ(layout.groups[1].stack_stem, "d/p1");
  EXPECT_EQ(layout.groups[1].refused, std::nullopt);

  const std::vector<host::BatchJob> shared = {job("/p1", "A.IMG", "A"), job("/q", "A.IMG", "p1/A")};
  layout = layoutExport(shared);
  layoutStacks(layout, {}, {});
  ASSERT_EQ(layout.groups.size(), 2u);
  EXPECT_EQ(layout.groups[0].refused, std::nullopt);
  EXPECT_EQ(layout.groups[1].refused,
            "the stack of /p1, which is kept, would be written to the same file");
}

}  // namespace
}  // namespace yomitas::exporting
