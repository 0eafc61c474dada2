// The directory services on real temporary directories: listing lines byte for byte, the
// extension filter, the entry limit, missing directories, and the base-directory derivation.
#include "filechooser/dos_directory.h"

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"

namespace yomitas::filechooser {
namespace {

namespace fs = std::filesystem;

// The span points into text without copying it, so the string must outlive every use. A temporary
// passed straight into a call is fine, since it lives until that call returns. The length excludes
// the terminating NUL.
std::span<const uint8_t> bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// All bytes of the entry are copied, trailing blanks included, so comparisons check the padding
// too.
std::string lineText(const FileEntry& entry) {
  return std::string(entry.begin(), entry.end());
}

// An expected listing line: the 18 bytes of marker, name and information, blank-padded to 19.
std::string line(const std::string& text) {
  // text may hold at most 19 bytes: the subtraction is unsigned, and a longer text would wrap it
  // to a huge count that makes std::string throw.
  return text + std::string(19 - text.size(), ' ');
}

// Each test gets its own empty temporary directory mapped as drive A:. list() leaves the outcome
// of its call in entries_, count_ and status_, so a test can check the status after looking at the
// lines.
class DosDirectoryTest : public ::testing::Test {
 protected:
  DosDirectoryTest() {
    // mkdtemp replaces the six X's in place, so the pattern needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "yomitas-dir-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    machine_ = std::make_unique<platform::Machine>(
        platform::MachineSettings{{platform::DriveMapping{'A', root_}}}, clock_);
    directory_ = std::make_unique<DosDirectory>(*machine_);
  }
  // The tree is removed while the machine and the directory services still exist, because members
  // are destroyed after this body.
  ~DosDirectoryTest() override { fs::remove_all(root_); }

  // The stream is a temporary that closes at the end of its statement, so the write is finished
  // before utime sets the date. A later flush would put the current time back.
  void touch(const std::string& name, int year = 1993, int month = 11, int day = 2) {
    std::ofstream(root_ / name) << "x";
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    // Noon with tm_isdst at -1 lets mktime work out daylight saving, and keeps an hour's shift
    // from moving the file to another day.
    when.tm_hour = 12;
    when.tm_isdst = -1;
    const std::time_t t = std::mktime(&when);
    const utimbuf times{t, t};
    utime((root_ / name).c_str(), &times);
  }

  std::vector<std::string> list(const std::string& search, int32_t max = 300) {
    // 500 slots exceed the default max of 300, so max is the limit under test and not the array.
    entries_.assign(500, FileEntry{});
    directory_->dosListDir(max, bytes(search), entries_, count_, status_);
    std::vector<std::string> lines;
    for (int32_t i = 0; i < count_; ++i)
      lines.push_back(lineText(entries_[static_cast<std::size_t>(i)]));
    return lines;
  }

  fs::path root_;
  // Declaration order matters: the clock is built before the machine that uses it and the machine
  // before directory_, and they are destroyed in reverse.
  platform::VirtualClock clock_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<DosDirectory> directory_;
  std::vector<FileEntry> entries_;
  int32_t count_ = -1;
  int32_t status_ = -1;
};

TEST_F(DosDirectoryTest, ListsParentSubdirectoriesAndMatchingFilesAsFixedLines) {
  fs::create_directories(root_ / "ECHODATA" / "DATA");
  touch("ECHODATA/CT01.IMG");
  touch("ECHODATA/CT01.IM");
  touch("ECHODATA/NOTES.TXT");
  touch("ECHODATA/NOEXT");
  const auto lines = list("A:\\ECHODATA\\*.IMG          ");
  // 18 is the DOS code for no more files: the listing ended because the directory ran out, not
  // because of the limit.
  EXPECT_EQ(status_, 18);
  const std::set<std::string> got(lines.begin(), lines.end());
  EXPECT_EQ(got, (std::set<std::string>{line("+..       <DIR>   "), line("+DATA     <DIR>   "),
                                        line("-CT01     93-11-02")}));
  // The set leaves the order free but would merge duplicates; the size check catches those.
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(DosDirectoryTest, TheFilterIsTheExtensionOfTheLastPathComponent) {
  struct Case {
    const char* directory;
    std::string search;
  };
  for (const Case& c : {Case{"DATA.OLD", "A:\\DATA.OLD\\*.IMG"},
                        // 表 is 95 5C: its trail byte is no separator, so the "." after it counts.
                        Case{"\xe8\xa1\xa8.D", "A:\\\x95\x5c.D\\*.IMG"}}) {
    fs::create_directories(root_ / c.directory);
    touch(std::string(c.directory) + "/CT01.IMG");
    // This file would be listed if the filter were taken from the first dot of A:\DATA.OLD\*.IMG
    // instead of the last component's.
    touch(std::string(c.directory) + "/CT02.OLD");
    const auto lines = list(c.search);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
              (std::set<std::string>{line("+..       <DIR>   "), line("-CT01     93-11-02")}))
        << c.search;
  }
}

TEST_F(DosDirectoryTest, SubdirectoryWithNothingButItsParentListsOneLine) {
  fs::create_directories(root_ / "EMPTY");
  EXPECT_EQ(list("A:\\EMPTY\\*.IMG"), (std::vector<std::string>{line("+..       <DIR>   ")}));
  EXPECT_EQ(status_, 18);
}

TEST_F(DosDirectoryTest, EmptyRootListsNothing) {
  touch("README.TXT");
  // A root has no parent line, and README.TXT fails the filter, so nothing remains.
  EXPECT_TRUE(list("A:\\*.IMG").empty());
  EXPECT_TRUE(status_ == 18 || status_ == 2) << status_;
}

TEST_F(DosDirectoryTest, MissingDirectoryGivesPathNotFound) {
  EXPECT_TRUE(list("A:\\NOWHERE\\*.IMG").empty());
  EXPECT_EQ(status_, 3);
}

TEST_F(DosDirectoryTest, StopsAtMaxWithStatusZeroAndNeverPastTheCallersArray) {
  fs::create_directories(root_ / "MANY");
  for (int i = 0; i < 400; ++i)
    touch("MANY/F" + std::to_string(i) + ".IMG");
  EXPECT_EQ(list("A:\\MANY\\*.IMG", 300).size(), 300u);
  // With 400 files and the parent line there is more to list than 300, and status 0 tells this
  // stop from the 18 of an exhausted directory.
  EXPECT_EQ(status_, 0);
  // A max larger than the array is held to the array.
  std::vector<FileEntry> small(10);
  directory_->dosListDir(300, bytes("A:\\MANY\\*.IMG"), small, count_, status_);
  EXPECT_EQ(count_, 10);
  EXPECT_EQ(status_, 0);
}

TEST_F(DosDirectoryTest, YearsWrapToTwoDigits) {
  touch("OLD.IMG", 1991, 3, 7);
  touch("NEW.IMG", 2001, 12, 31);
  const auto lines = list("A:\\*.IMG");
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()),
            (std::set<std::string>{line("-OLD      91-03-07"), line("-NEW      01-12-31")}));
}

TEST_F(DosDirectoryTest, OverlongSearchTextIsRefusedNotCut) {
  fs::create_directories(root_ / "ECHODATA");
  touch("ECHODATA/CT01.IMG");
  // 79 significant bytes fit the work area; one more is refused instead of cut.
  std::string search = "A:\\ECHODATA\\" + std::string(63, '\\') + "*.IMG";
  // 12 bytes of directory, 63 backslashes and 5 of pattern make 80. Cut to 79, the filter would
  // become *.IM.
  ASSERT_EQ(search.size(), 80u);
  EXPECT_TRUE(list(search).empty());
  EXPECT_EQ(status_, 3);
  // Starting at -1 shows that a refused open writes 0 into the handle.
  int32_t handle = -1;
  directory_->dosOpenRW(bytes("A:\\ECHODATA\\" + std::string(64, 'X') + "\\CT01.IMG"), handle,
                        status_);
  EXPECT_EQ(status_, 3);
  EXPECT_EQ(handle, 0);
}

TEST_F(DosDirectoryTest, OpenAndCloseReportDosCodes) {
  touch("CT01.IMG");
  int32_t handle = 0;
  directory_->dosOpenRW(bytes("A:\\CT01.IMG   "), handle, status_);
  EXPECT_EQ(status_, 0);
  EXPECT_GT(handle, 0);
  directory_->dosClose(handle, status_);
  EXPECT_EQ(status_, 0);
  // The handle was released by the first close, so a second one gives 6, invalid handle.
  directory_->dosClose(handle, status_);
  EXPECT_EQ(status_, 6);
  directory_->dosOpenRW(bytes("A:\\NONE.IMG"), handle, status_);
  EXPECT_EQ(status_, 2);
  EXPECT_EQ(handle, 0);
}

TEST_F(DosDirectoryTest, AReadOnlyFileOpensForReadingOnly) {
  touch("RO.IMG");
  fs::permissions(root_ / "RO.IMG", fs::perms::owner_read | fs::perms::group_read);
  int32_t handle = 0;
  directory_->dosOpenRW(bytes("A:\\RO.IMG"), handle, status_);
  // 5 is access denied; the same file then opens through dosOpenRead.
  EXPECT_EQ(status_, 5);
  directory_->dosOpenRead(bytes("A:\\RO.IMG"), handle, status_);
  EXPECT_EQ(status_, 0);
  directory_->dosClose(handle, status_);
  EXPECT_EQ(status_, 0);
}

TEST_F(DosDirectoryTest, OnlyMappedDrivesExist) {
  const fs::path c_root = root_ / "C";
  fs::create_directories(c_root);
  platform::Machine machine(platform::MachineSettings{{platform::DriveMapping{'A', root_},
                                                       platform::DriveMapping{'C', c_root}}},
                            clock_);
  DosDirectory directory(machine);
  std::vector<int32_t> existing;
  for (int32_t drive = 0; drive <= 16; ++drive) {
    // -1 counts as existing below, so a call that left the value unwritten would fail the test.
    int32_t exists = -1;
    directory.dosDriveExists(drive, exists);
    if (exists != 0) {
      existing.push_back(drive);
    }
  }
  // Drives are numbered from 1 for A:, so A: and C: give 1 and 3, with the unmapped B: and the
  // number 0 absent.
  EXPECT_EQ(existing, (std::vector<int32_t>{1, 3}));
}

TEST_F(DosDirectoryTest, DrivesAndCurrentDirectory) {
  int32_t count = 0;
  directory_->dosDriveCount(count);
  EXPECT_EQ(count, 1);
  int32_t drive = 0;
  directory_->dosCurrentDrive(drive);
  EXPECT_EQ(drive, 1);
  std::string text(10, '#');
  int32_t status = -1;
  directory_->dosCurrentDir(1, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()),
                            status);
  EXPECT_EQ(text, "A:\\#######") << "the bytes after the directory keep what they held";
  EXPECT_EQ(status, 0);
}

TEST(DosBaseDir, CutsBackToTheLastBackslashBeforeTheFirstDot) {
  struct Case {
    std::string name;
    std::string source;
    std::string text;
    int32_t length;
  };
  platform::VirtualClock clock;
  platform::Machine machine(platform::MachineSettings{}, clock);
  DosDirectory directory(machine);
  // In A:\TOOLS\VIEW.EXE the first dot is at offset 13 and the last backslash before it at offset
  // 8, so 8 bytes remain, without the backslash. The explicit 13 in the last case keeps the string
  // from ending at its embedded NUL.
  for (const Case& c :
       {Case{"program in a folder", "A:\\TOOLS\\VIEW.EXE", "A:\\TOOLS" + std::string(42, ' '), 8},
        Case{"program at the root", "A:\\VIEW.EXE", "A:" + std::string(48, ' '), 2},
        Case{"no backslash", "VIEW.EXE", std::string(50, ' '), 0},
        Case{"NULs are skipped", std::string("A:\\DO\0S\\X.EXE", 13),
             "A:\\DOS" + std::string(44, ' '), 6}}) {
    std::string text(50, ' ');
    int32_t length = -1;
    directory.dosBaseDir(bytes(c.source),
                         std::span(reinterpret_cast<uint8_t*>(text.data()), text.size()), length);
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(length, c.length) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::filechooser
