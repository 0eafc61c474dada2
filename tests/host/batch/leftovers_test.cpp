// Leftovers of runs that were killed: only the names this program makes, of the kind each name
// says, older than the run's start and held by no live process, are removed; a scratch directory
// holds its lock while it lives; a batch removes them once its work is done and says how many.
#include "host/batch/leftovers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "host/batch/batch_run.h"
#include "host/batch/scratch_directory.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

// An hour before now, so that the entry is older than any run's start (or with hours -1, an
// hour after, so that it is newer).
void age(const fs::path& path, int hours = 1) {
  timespec times[2] = {};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= 3600 * hours;
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// A lock held on path by an open file of this test's own, as a live process holds it.
class Held {
 public:
  explicit Held(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    ::flock(fd_, LOCK_EX);
  }
  ~Held() { ::close(fd_); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

 private:
  int fd_;
};

std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    found.insert(entry.path().filename().string());
  }
  return found;
}

// The folder's entries: the leftovers to go, and what must stay, each for its own reason.
struct Entries {
  std::set<std::string> gone;
  std::set<std::string> kept;
};

Entries makeEntries(const fs::path& folder) {
  fs::create_directories(folder);
  const auto file = [&](const std::string& name) { std::ofstream(folder / name) << "part"; };
  const auto directory = [&](const std::string& name) {
    fs::create_directories(folder / name / "deeper");
    std::ofstream(folder / name / "deeper" / "page-001.png") << "part";
    age(folder / name / "deeper");
  };
  file(".yomitas-aB3dE9");
  directory(".yomitas-render-Xy12zQ");
  file(".yomitas-held01");              // held by a live process
  directory(".yomitas-render-held02");  // the same
  file(".yomitas-new003");              // newer than the run's start
  file(".yomitas-abc12");               // not a name this program makes
  file(".yomitas-abc1234");
  file(".yomitas-ab_123");
  file(".yomitasabc123");
  directory(".yomitas-dir004");    // a temporary's name, but a directory
  file(".yomitas-render-file05");  // a scratch directory's name, but a file
  fs::create_symlink(".yomitas-aB3dE9", folder / ".yomitas-link06");  // a link
  file("CT01.png");
  for (const std::string& name : names(folder)) {
    age(folder / name, name == ".yomitas-new003" ? -1 : 1);
  }
  return {{".yomitas-aB3dE9", ".yomitas-render-Xy12zQ"},
          {".yomitas-held01", ".yomitas-render-held02", ".yomitas-new003", ".yomitas-abc12",
           ".yomitas-abc1234", ".yomitas-ab_123", ".yomitasabc123", ".yomitas-dir004",
           ".yomitas-render-file05", ".yomitas-link06", "CT01.png"}};
}

TEST(Leftovers, OnlyThisProgramsNamesUnheldAndOlderThanTheRunGo) {
  const testing::TestFolder top("leftovers");
  const Entries entries = makeEntries(top / "out");
  const timespec started = leftoverClock();
  const Held file(top / "out" / ".yomitas-held01");
  const Held directory(top / "out" / ".yomitas-render-held02");
  EXPECT_EQ(removeLeftovers({top / "out", top / "out", top / "missing"}, started), 2u);
  EXPECT_EQ(names(top / "out"), entries.kept);
}

TEST(Leftovers, AScratchDirectoryHoldsItsLockWhileItLives) {
  const testing::TestFolder top("leftovers");
  fs::path made;
  {
    const ScratchDirectory scratch(top.path());
    made = scratch.path();
    EXPECT_TRUE(made.filename().string().starts_with(kScratchPrefix));
    age(made);
    EXPECT_EQ(removeLeftovers({top.path()}, leftoverClock()), 0u);
    EXPECT_TRUE(fs::is_directory(made));
  }
  EXPECT_FALSE(fs::exists(made));
}

// The batch cleans the folders it wrote into, once its images are done, and says how many.
TEST(Leftovers, ABatchRemovesThemInItsOutputFoldersAndSaysHowMany) {
  const testing::TestFolder top("leftovers");
  std::ofstream(top / "CT01.IMG", std::ios::binary) << std::string(65536, '\x40');
  const Entries entries = makeEntries(top / "out" / "sub");
  std::ofstream(top / "out" / ".yomitas-top007") << "part";
  age(top / "out" / ".yomitas-top007");
  const Held file(top / "out" / "sub" / ".yomitas-held01");
  const Held directory(top / "out" / "sub" / ".yomitas-render-held02");
  BatchRequest request;
  request.command = "yomitas test";
  request.done_verb = "done";
  request.inputs = {top / "CT01.IMG"};
  request.out_directory = top / "out";
  std::ostringstream err;
  const int status = runBatch(
      request,
      [out = top / "out"] {
        return [out](const BatchJob&, BatchOutputs& outputs) -> BatchVerdict {
          outputs.write(out / "sub" / "CT01.txt", "x");
          return {};
        };
      },
      err, false);
  EXPECT_EQ(status, 0) << err.str();
  std::set<std::string> kept = entries.kept;
  kept.insert("CT01.txt");
  EXPECT_EQ(names(top / "out" / "sub"), kept);
  EXPECT_EQ(names(top / "out"), std::set<std::string>{"sub"});
  EXPECT_TRUE(err.str().starts_with("yomitas test: done 1 of 1 in ")) << err.str();
  EXPECT_TRUE(
      err.str().ends_with(" s; removed 3 temporary files and folders that stopped runs "
                          "left\n"))
      << err.str();
}

}  // namespace
}  // namespace yomitas::host
