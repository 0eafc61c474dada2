// The walk over the folders named: a folder that cannot be read is reported by its own path and
// the rest of the walk goes on; folders reached through links are walked, each folder once, and a
// link to a folder already walked is noted instead of followed again.
#include "host/batch/batch_plan.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

void image(const fs::path& at) {
  fs::create_directories(at.parent_path());
  std::ofstream(at, std::ios::binary) << std::string(65536, '\x40');
}

// What planBatch finds, one line per entry: "job SOURCE", "problem SOURCE: REASON" (a file set
// aside), "folder SOURCE: REASON" and "note SOURCE: TEXT". Planned in a child process that, when
// this one is root, runs as nobody, so that a folder without permissions cannot be read there
// either.
std::set<std::string> planned(const fs::path& top) {
  int fds[2];
  if (::pipe(fds) != 0) {
    return {"pipe failed"};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      ::_exit(3);
    }
    const BatchPlan plan = planBatch({top}, true);
    std::string lines;
    for (const BatchJob& job : plan.jobs) {
      lines += "job " + job.source.lexically_relative(top).string() + "\n";
    }
    for (const BatchProblem& problem : plan.problems) {
      lines += "problem " + problem.source.lexically_relative(top).string() + ": " +
               problem.reason + "\n";
    }
    for (const BatchProblem& problem : plan.folder_problems) {
      lines += "folder " + problem.source.lexically_relative(top).string() + ": " + problem.reason +
               "\n";
    }
    for (const BatchProblem& note : plan.notes) {
      lines += "note " + note.source.lexically_relative(top).string() + ": " + note.reason + "\n";
    }
    const bool written =
        ::write(fds[1], lines.data(), lines.size()) == static_cast<ssize_t>(lines.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  std::set<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.insert(line);
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    lines.insert("child failed: " + std::to_string(status));
  }
  return lines;
}

class BatchWalk : public ::testing::Test {
 protected:
  BatchWalk() : folder_("yomitas-batch") {
    // Readable by the child when it runs as nobody.
    fs::permissions(folder_.path(), fs::perms::owner_all | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read |
                                        fs::perms::others_exec);
  }
  ~BatchWalk() override {
    for (const fs::path& locked : locked_) {
      fs::permissions(locked, fs::perms::owner_all);
    }
  }
  fs::path top() const { return folder_ / "top"; }
  void lock(const fs::path& folder) {
    fs::permissions(folder, fs::perms::none);
    locked_.push_back(folder);
  }

  yomitas::testing::TestFolder folder_;
  std::vector<fs::path> locked_;
};

TEST_F(BatchWalk, AFolderThatCannotBeReadIsReportedAndTheRestWalked) {
  std::set<std::string> expected;
  for (int k = 1; k <= 20; ++k) {
    const std::string sub = "s" + std::to_string(k);
    image(top() / sub / "A.IMG");
    image(top() / sub / "deeper" / "B.IMG");
    if (k != 7) {
      expected.insert("job " + sub + "/A.IMG");
      expected.insert("job " + sub + "/deeper/B.IMG");
    }
  }
  image(top() / "TOP.IMG");
  expected.insert("job TOP.IMG");
  lock(top() / "s7");
  lock(top() / "s12/deeper");
  expected.erase("job s12/deeper/B.IMG");
  expected.insert("folder s7: cannot be read: Permission denied");
  expected.insert("folder s12/deeper: cannot be read: Permission denied");
  EXPECT_EQ(planned(top()), expected);
}

// A link is followed only into the folder named, where every folder is walked once already: a
// link out of it, up above it or into a sibling whose name starts with its own is not followed.
TEST_F(BatchWalk, LinkedFoldersAreFollowedOnlyInsideTheFolderNamed) {
  image(top() / "a/A.IMG");
  image(top() / "b/B.IMG");
  image(folder_ / "outside/O.IMG");
  image(folder_ / "outside/inner/I.IMG");
  image(folder_ / "top2/S.IMG");
  image(folder_ / "ROOT.IMG");
  fs::create_directory_symlink(folder_ / "outside", top() / "a/out");
  fs::create_directory_symlink("../a", top() / "b/to-a");  // into the tree: walked already
  fs::create_directory_symlink("..", top() / "b/up");      // a loop
  fs::create_directory_symlink("../../top2", top() / "b/sibling");
  fs::create_directory_symlink("../..", top() / "b/above");
  const std::string out = ": a link that leads out of " + top().string() +
                          ": not followed (only folders inside it are walked)";
  const std::set<std::string> expected = {
      "job a/A.IMG",
      "job b/B.IMG",
      "note a/out" + out,
      "note b/sibling" + out,
      "note b/above" + out,
      "note b/to-a: a link to " + (top() / "a").string() +
          ", which is walked once: not followed again",
      "note b/up: a link to " + top().string() + ", which is walked once: not followed again",
  };
  EXPECT_EQ(planned(top()), expected);
}

// A file with a read bit that the one planning may not read is set aside with the reason, as the
// DOS layer's open would fail; one it may read is planned. (Group read only: neither its owner
// nor, when the tests run as root, the child running as nobody may read it.)
TEST_F(BatchWalk, AFileTheUserMayNotReadIsSetAsideWithTheReason) {
  image(top() / "GROUP.IMG");
  image(top() / "OWN.IMG");
  image(top() / "OWNER.IMG");
  fs::permissions(top() / "GROUP.IMG", fs::perms::group_read);
  fs::permissions(top() / "OWN.IMG", fs::perms::owner_read | fs::perms::others_read);
  fs::permissions(top() / "OWNER.IMG", fs::perms::owner_read);
  // The owner's file is the planner's own unless the test runs as root, which plans as nobody.
  const std::set<std::string> expected = {
      "job OWN.IMG", "problem GROUP.IMG: cannot be read: Permission denied",
      ::geteuid() == 0 ? "problem OWNER.IMG: cannot be read: Permission denied" : "job OWNER.IMG"};
  EXPECT_EQ(planned(top()), expected);
}

// The images of a walk come in the order of their paths compared part by part, which is not the
// order of their texts: "a/X.IMG" comes before "a-b.IMG" although "/" is above "-".
TEST_F(BatchWalk, ImagesComeInTheOrderOfTheirPathsPartByPart) {
  for (const char* name : {"a.IMG", "a-b.IMG", "a/b/Y.IMG", "a/X.IMG", "B.IMG", "a/b.IMG"}) {
    image(top() / name);
  }
  std::vector<std::string> order;
  for (const BatchJob& job : planBatch({top()}, true).jobs) {
    order.push_back(job.source.lexically_relative(top()).string());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"B.IMG", "a/X.IMG", "a/b/Y.IMG", "a/b.IMG", "a-b.IMG",
                                             "a.IMG"}));
}

// The extension as std::filesystem::path finds it: from the last dot, unless the dot starts the
// name; in any case.
TEST_F(BatchWalk, FolderEntriesAreTakenByTheirLastExtension) {
  for (const char* name : {"a.IMG", "b.img", "c.ImG", "..IMG", "d.x.IMG", ".IMG", "e.IMG.x",
                           "f.IMGS", "g.IM", "IMG", "h.IMG/i.IMG"}) {
    image(top() / name);
  }
  const BatchPlan plan = planBatch({top()}, false);
  std::set<std::string> taken;
  for (const fs::path& input : plan.inputs) {
    taken.insert(input.lexically_relative(top()).string());
  }
  // h.IMG is a folder, walked only with recursive, but taken as a file to tell why not.
  EXPECT_EQ(taken, (std::set<std::string>{"a.IMG", "b.img", "c.ImG", "..IMG", "d.x.IMG", "h.IMG"}));
}

}  // namespace
}  // namespace yomitas::host
