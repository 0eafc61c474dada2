// The MS-DOS file services against real host directories: error codes of open, read and close,
// the handle table, find first/next into the DTA (bytes, order, wildcards, attribute mask),
// DOS names and aliases of host names, current drive and directory, containment of links, and
// that nothing on a drive is ever modified. Each test builds its own tree under a fresh mkdtemp.
#include "platform/dos_filesystem.h"
#include "platform/temp_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace yomitas::platform {
namespace {

namespace fs = std::filesystem;

// Built from a pointer and a length, so a terminating NUL is not counted and bytes from 80h up
// pass through unchanged. A string made in the argument list lives until the end of the full
// expression, long enough for the DOS call it is passed to.
DosText text(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Takes wall-clock values because the tests compare DOS time and date words, which hold local
// time. Creating, renaming or removing an entry changes its directory's own time, so a directory
// must be stamped after its contents are in place. The ASSERT returns from this helper, not from
// the calling test.
void setLocalMtime(const fs::path& at, int year, int month, int day, int hour, int minute,
                   int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // A negative value lets mktime work out whether daylight saving applies on that date; a fixed 0
  // or 1 could shift the stored hour.
  local.tm_isdst = -1;
  const std::time_t when = std::mktime(&local);
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, at.c_str(), times, 0), 0) << at;
}

// One drive A: over the tree, with its own memory, a DTA and a counter of critical-error calls.
// The handler passed to the file system captures this, so a fixture must stay where it was built:
// a copied or moved one would count calls in the old object.
struct DosFixture {
  explicit DosFixture(const TempTree& tree, uint8_t answer = 3)
      : dos({{'A', tree.drive()}}, memory, [this, answer] {
          ++critical_calls;
          return answer;
        }) {
    dos.setDta(dta);
  }

  // Takes at most 13 bytes, room for an 8.3 name (8 + 1 + 3) and its NUL, and stops earlier at the
  // first NUL. A DTA with no terminator therefore gives a wrong name and not an endless read.
  std::string dtaName() const {
    std::string name;
    const uint32_t name_at = dta.linear() + static_cast<uint32_t>(dta::kName);
    for (uint32_t k = 0; k < 13 && memory.read8(name_at + k) != 0; ++k) {
      name += static_cast<char>(memory.read8(name_at + k));
    }
    return name;
  }

  // Every name a search finds, and the status that ended it.
  std::vector<std::string> list(const std::string& search, uint8_t mask, uint16_t& status) {
    std::vector<std::string> names;
    // Both calls report through the same status, so a search that finds nothing leaves the error
    // of find first (2 or 3), while one that found something leaves the error of the last find
    // next. The name is copied out before the next call overwrites the DTA.
    for (status = dos.findFirst(text(search), mask); status == 0; status = dos.findNext()) {
      names.push_back(dtaName());
    }
    return names;
  }
  // For searches that should succeed: a find first failing with 2 or 3 is reported here and is not
  // mistaken for an empty listing. The default mask 10h lets directories in.
  std::vector<std::string> list(const std::string& search, uint8_t mask = 0x10) {
    uint16_t status = 0;
    std::vector<std::string> names = list(search, mask, status);
    EXPECT_EQ(status, dos_error::kNoMoreFiles) << search;
    return names;
  }

  // Reads in blocks of 4096 bytes until one returns success with a count of 0, the DOS sign of end
  // of file. A read error also ends the loop; it then shows as content that is too short in the
  // caller's comparison.
  std::string readAll(const std::string& path) {
    uint16_t handle = 0;
    EXPECT_EQ(dos.open(text(path), 0, handle), 0) << path;
    std::string content;
    std::array<uint8_t, 4096> buffer{};
    uint16_t count = 0;
    while (dos.read(handle, buffer, count) == 0 && count > 0) {
      content.append(reinterpret_cast<const char*>(buffer.data()), count);
    }
    EXPECT_EQ(dos.close(handle), 0) << path;
    return content;
  }

  // The buffer is filled with EEh first, so an empty result proves that a NUL was written and is
  // not merely left over from zeroed memory. 64 bytes hold the longest directory text, 63 bytes,
  // and its NUL.
  std::string currentDirectory(uint8_t drive = 0) const {
    std::array<uint8_t, 64> out{};
    out.fill(0xEE);
    EXPECT_EQ(dos.currentDirectory(drive, out), 0);
    return reinterpret_cast<const char*>(out.data());
  }

  // Members are initialized in the order they are declared: the DTA is allocated from memory, and
  // dos takes memory and a handler that increments critical_calls. Moving dos above the others
  // would hand it objects not yet constructed.
  Memory memory;
  FarPointer dta = memory.allocate(dta::kSize);
  int critical_calls = 0;
  DosFileSystem dos;
};

// Eight nested directories of eight letters: "A:\" and 72 more bytes of directories.
std::string deepDirectories(const TempTree& tree) {
  // The result has no trailing backslash and is 2 + 8 * 9 = 74 bytes long. Adding "\FF.I" makes 79
  // bytes and "\FFF.I" makes 80, one on each side of the longest path DOS accepts.
  std::string dos_path = "A:";
  std::string host_path = "A";
  for (char c = 'P'; c < 'X'; ++c) {
    dos_path += '\\' + std::string(8, c);
    host_path += '/' + std::string(8, c);
  }
  tree.directory(host_path);
  tree.file(host_path + "/FF.I", "79");
  tree.file(host_path + "/FFF.I", "80");
  return dos_path;
}

// Builds one tree holding each kind of entry an open can meet, then runs a table of paths against
// it. The expected values are plain DOS numbers: 2 file not found, 3 path not found, 5 access
// denied, 12 invalid access code.
TEST(DosOpen, StatusFollowsTheDosErrorCodes) {
  TempTree tree;
  tree.file("A/CT01.IMG", "image");
  tree.directory("A/DATA");
  // The host name is UTF-8, while the DOS path to it is the two bytes 95h 5Ch. The second equals a
  // backslash, so splitting the path byte by byte would cut this name in half.
  tree.file("A/\xe8\xa1\xa8/CT.IMG", "kanji dir");  // 表, Shift-JIS 95 5C
  fs::permissions(tree.file("A/locked.img", "x"), fs::perms::none);
  fs::permissions(tree.file("A/ro.img", "x"), fs::perms::owner_read | fs::perms::group_read);
  // A host open of a FIFO for reading normally waits for a writer. None ever comes here, so an
  // open that waited would hang the test instead of failing with 5.
  ASSERT_EQ(::mkfifo(tree.path("A/X.IMG").c_str(), 0644), 0);
  fs::create_symlink("nowhere.img", tree.path("A/dangle.img"));
  tree.file("outside/secret.img", "secret");
  // A relative link target is resolved from the directory holding the link, so "../outside" climbs
  // out of the drive's folder into its neighbour. The next link reaches the same file by an
  // absolute path, and the last one stays inside the drive.
  fs::create_symlink("../outside/secret.img", tree.path("A/out.img"));
  fs::create_symlink(tree.path("outside/secret.img"), tree.path("A/outabs.img"));
  fs::create_symlink("CT01.IMG", tree.path("A/in.img"));
  const std::string deep = deepDirectories(tree);
  DosFixture f(tree);

  // Mode is the DOS access code: 0 for reading, 1 for writing, 2 for both. Code 3 has no meaning
  // and must give 12 even though the file exists.
  struct Case {
    const char* name;
    std::string path;
    uint8_t mode;
    uint16_t status;
  };
  // What is missing decides between 2 and 3: a last part that cannot be found is 2, while a
  // missing or unusable directory before it is 3. NONE.IMG gives 2, NODIR\CT01.IMG gives 3, and so
  // does CT01.IMG\X.IMG, where a file stands in a directory's place.
  const Case cases[] = {
      {"file for reading", "A:\\CT01.IMG", 0, 0},
      {"file for reading and writing", "A:\\CT01.IMG", 2, 0},
      {"lower-case path", "a:\\ct01.img", 2, 0},
      {"relative to the current directory", "CT01.IMG", 0, 0},
      {"dot and parent steps", "A:\\.\\DATA\\..\\CT01.IMG", 0, 0},
      {"parent steps stop at the root", "A:\\..\\..\\CT01.IMG", 0, 0},
      {"trail byte 5Ch is not a separator", "A:\\\x95\x5C\\CT.IMG", 0, 0},
      {"a dot with nothing after it", "A:\\DATA.\\..\\CT01.IMG.", 0, 0},
      {"parts cut to 8.3 as DOS does", "A:\\CT01.IMGX", 0, 0},
      {"missing file", "A:\\NONE.IMG", 0, 2},
      {"missing directory", "A:\\NODIR\\CT01.IMG", 0, 3},
      {"a file used as a directory", "A:\\CT01.IMG\\X.IMG", 0, 3},
      {"empty name", "A:\\DATA\\", 0, 2},
      {"directory", "A:\\DATA", 0, 5},
      {"no read permission", "A:\\LOCKED.IMG", 0, 5},
      {"read-only file for reading", "A:\\RO.IMG", 0, 0},
      {"read-only file for reading and writing", "A:\\RO.IMG", 2, 5},
      {"read-only file for writing", "A:\\RO.IMG", 1, 5},
      {"fifo fails at once", "A:\\X.IMG", 0, 5},
      {"dangling link", "A:\\DANGLE.IMG", 0, 2},
      {"relative link leaving the drive", "A:\\OUT.IMG", 0, 2},
      {"absolute link leaving the drive", "A:\\OUTABS.IMG", 0, 2},
      {"link inside the drive", "A:\\IN.IMG", 0, 0},
      {"unmapped drive", "C:\\CT01.IMG", 0, 3},
      {"access code 3", "A:\\CT01.IMG", 3, 12},
      {"path of 79 bytes", deep + "\\FF.I", 0, 0},
      {"path of 80 bytes is refused, not cut", deep + "\\FFF.I", 0, 3},
  };
  for (const Case& c : cases) {
    // Starts as FFFFh so that the 0 expected after a failed open must have been written by the
    // call itself.
    uint16_t handle = 0xFFFF;
    EXPECT_EQ(f.dos.open(text(c.path), c.mode, handle), c.status) << c.name;
    if (c.status == 0) {
      // Handles 0 to 4 are the standard devices a DOS program starts with, so files are numbered
      // from 5.
      EXPECT_GE(handle, 5) << c.name;
      EXPECT_EQ(f.dos.close(handle), 0) << c.name;
    } else {
      EXPECT_EQ(handle, 0) << c.name;
    }
  }
  // A status of 0 shows only that something was opened; the content shows that the link and the
  // 79-byte path lead to the right file.
  EXPECT_EQ(f.readAll("A:\\IN.IMG"), "image");
  EXPECT_EQ(f.readAll(deep + "\\FF.I"), "79");
}

// Opening the same file again gives a separate handle, so one file is enough to fill the table.
// Fifteen entries starting at 5 run up to 5 + 15 - 1 = 19, which makes 4 and 20 the nearest
// invalid numbers.
TEST(DosOpen, FifteenHandlesFromFiveThenTooManyOpenFiles) {
  TempTree tree;
  tree.file("A/CT01.IMG", "x");
  DosFixture f(tree);
  std::vector<uint16_t> handles;
  for (int k = 0; k < DosFileSystem::kMaxHandles; ++k) {
    uint16_t handle = 0;
    ASSERT_EQ(f.dos.open(text("A:\\CT01.IMG"), 0, handle), 0) << k;
    handles.push_back(handle);
  }
  EXPECT_EQ(handles.front(), 5);
  EXPECT_EQ(handles.back(), 19);
  uint16_t handle = 0;
  EXPECT_EQ(f.dos.open(text("A:\\CT01.IMG"), 0, handle), dos_error::kTooManyOpenFiles);
  // Handle 7 lies in the middle of a full table. The next open must come back with 7, which shows
  // that the gap is searched for from the bottom and that the refused sixteenth open took no
  // entry.
  EXPECT_EQ(f.dos.close(7), 0);
  EXPECT_EQ(f.dos.open(text("A:\\CT01.IMG"), 0, handle), 0);
  EXPECT_EQ(handle, 7) << "the lowest free handle is reused";

  EXPECT_EQ(f.dos.close(9), 0);
  EXPECT_EQ(f.dos.close(9), dos_error::kInvalidHandle) << "closed twice";
  // Starts at 1 so that the 0 checked after the failed read must come from the call and not from
  // this initial value.
  uint16_t count = 1;
  std::array<uint8_t, 4> buffer{};
  EXPECT_EQ(f.dos.read(9, buffer, count), dos_error::kInvalidHandle);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(f.dos.close(4), dos_error::kInvalidHandle) << "below the first file handle";
  EXPECT_EQ(f.dos.close(20), dos_error::kInvalidHandle) << "past the table";
}

TEST(DosRead, ReadsUpToTheBufferThenTheRestThenNothing) {
  TempTree tree;
  std::string content(20000, '\0');
  for (std::size_t k = 0; k < content.size(); ++k) {
    // The pattern repeats every 251 bytes, which does not divide 16384: the second block starts 69
    // bytes into the pattern (65 * 251 = 16315). A read that started again from the beginning
    // would return 0 there instead of 232, so a wrong file position shows up.
    content[k] = static_cast<char>(k * 7 % 251);
  }
  tree.file("A/CT01.IMG", content);
  DosFixture f(tree);
  uint16_t handle = 0;
  ASSERT_EQ(f.dos.open(text("A:\\CT01.IMG"), 2, handle), 0);
  std::vector<uint8_t> buffer(16384);
  uint16_t count = 0;
  ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
  ASSERT_EQ(count, 16384);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content.substr(0, 16384));
  ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
  // The buffer still offers 16384 bytes, but only 3616 are left. A short count is a success, and
  // only those first bytes of the buffer are compared.
  ASSERT_EQ(count, 20000 - 16384);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), content.substr(16384));
  // End of file is status 0 with a count of 0 and not an error; the loop in readAll relies on
  // this.
  EXPECT_EQ(f.dos.read(handle, buffer, count), 0);
  EXPECT_EQ(count, 0) << "at the end";
  EXPECT_EQ(f.dos.close(handle), 0);

  // Access code 1 opens the file but gives no right to read, so the refusal comes from the read
  // and not from the open.
  ASSERT_EQ(f.dos.open(text("A:\\CT01.IMG"), 1, handle), 0);
  EXPECT_EQ(f.dos.read(handle, buffer, count), dos_error::kAccessDenied) << "opened write-only";
  EXPECT_EQ(f.dos.close(handle), 0);
}

// Compares the host's view of a file and its directory before and after a session that lists,
// changes directory, opens for reading and writing, reads and closes.
TEST(DosOpen, NothingOnTheDriveIsModified) {
  TempTree tree;
  const fs::path image = tree.file("A/DATA/CT01.IMG", std::string(65536, '\x5A'));
  setLocalMtime(image, 1993, 11, 2, 13, 45, 30);
  // Stamped after the file was created, because creating it had set the directory's time to now.
  // With a time in 1990, any entry added or removed later changes the seconds that are compared at
  // the end.
  setLocalMtime(tree.path("A/DATA"), 1990, 1, 1, 0, 0, 0);
  struct stat before {};
  ASSERT_EQ(::stat(image.c_str(), &before), 0);
  struct stat dir_before {};
  ASSERT_EQ(::stat(tree.path("A/DATA").c_str(), &dir_before), 0);
  {
    // The inner scope destroys the file system before the second stat, so anything done to the
    // host while it shuts down would be noticed too.
    DosFixture f(tree);
    // The three entries are ".", ".." and CT01.IMG.
    EXPECT_EQ(f.list("A:\\DATA\\*.*").size(), 3u);
    EXPECT_EQ(f.dos.changeDirectory(text("A:\\DATA")), 0);
    uint16_t handle = 0;
    ASSERT_EQ(f.dos.open(text("CT01.IMG"), 2, handle), 0);
    std::vector<uint8_t> buffer(16384);
    uint16_t count = 0;
    // Four reads of 16384 bytes use up the 65536 of the file; the fifth reads at the end, so that
    // path is covered as well.
    for (int k = 0; k < 5; ++k) {
      ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
    }
    EXPECT_EQ(f.dos.close(handle), 0);
  }
  struct stat after {};
  ASSERT_EQ(::stat(image.c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_size, 65536);
  EXPECT_EQ(after.st_mode, before.st_mode);
  std::ifstream in(image, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), std::string(65536, '\x5A'));
  struct stat dir_after {};
  ASSERT_EQ(::stat(tree.path("A/DATA").c_str(), &dir_after), 0);
  EXPECT_EQ(dir_after.st_mtim.tv_sec, dir_before.st_mtim.tv_sec) << "nothing created beside it";
}

// The mask adds kinds of entries to the ordinary files, which are found with any mask used here:
// bit 02h adds hidden ones, 04h system ones and 10h directories. A host name with a leading dot
// counts as hidden, and a FIFO as a system entry.
TEST(DosFind, WildcardsAndTheAttributeMaskChooseTheEntries) {
  TempTree tree;
  for (const char* name : {"CT01.IMG", "CT02.IMG", "CT01.IM", "README", "A.B", ".hidden"}) {
    tree.file(std::string("A/") + name, name);
  }
  tree.file("A/DATA/INNER.IMG", "inner");
  tree.directory("A/DATA/SUB");
  tree.directory("A/EMPTY");
  ASSERT_EQ(::mkfifo(tree.path("A/X.IMG").c_str(), 0644), 0);
  DosFixture f(tree);

  struct Case {
    const char* name;
    const char* search;
    uint8_t mask;
    std::vector<std::string> found;
    uint16_t status;  // of find first when nothing is found, else 18 after the last
  };
  // Name and extension are matched separately, each as if padded with blanks. "CT0?.IM?" therefore
  // takes CT01.IM, whose last question mark meets a blank, and "*" alone has a blank extension and
  // takes only names without one. The root has no "." and "..", while an empty subdirectory still
  // lists both.
  const Case cases[] = {
      {"everything, sorted",
       "A:\\*.*",
       0x10,
       {"A.B", "CT01.IM", "CT01.IMG", "CT02.IMG", "DATA", "EMPTY", "README"},
       18},
      {"no directories without bit 10h",
       "A:\\*.*",
       0x00,
       {"A.B", "CT01.IM", "CT01.IMG", "CT02.IMG", "README"},
       18},
      {"a lone star takes names without extension", "A:\\*", 0x10, {"DATA", "EMPTY", "README"}, 18},
      {"an extension", "A:\\*.IMG", 0x10, {"CT01.IMG", "CT02.IMG"}, 18},
      {"question marks, one matching a blank",
       "A:\\CT0?.IM?",
       0x10,
       {"CT01.IM", "CT01.IMG", "CT02.IMG"},
       18},
      {"lower-case search", "a:\\ct01.*", 0x10, {"CT01.IM", "CT01.IMG"}, 18},
      {"relative search", "*.B", 0x10, {"A.B"}, 18},
      {"a fifo is a system entry", "A:\\*.IMG", 0x04, {"CT01.IMG", "CT02.IMG", "X.IMG"}, 18},
      {"hidden entries only with bit 02h", "A:\\HIDDEN*.*", 0x12, {"HIDDEN~1"}, 18},
      {"hidden entries never with bit 10h", "A:\\HIDDEN*.*", 0x10, {}, 2},
      {"a subdirectory lists . and .. first",
       "A:\\DATA\\*.*",
       0x10,
       {".", "..", "INNER.IMG", "SUB"},
       18},
      {"dot entries are directories", "A:\\DATA\\*.*", 0x00, {"INNER.IMG"}, 18},
      {"an empty subdirectory", "A:\\EMPTY\\*.*", 0x10, {".", ".."}, 18},
      {"nothing matches", "A:\\*.TXT", 0x10, {}, 2},
      {"nothing matches in an empty directory", "A:\\EMPTY\\*.IMG", 0x10, {}, 2},
      {"missing directory", "A:\\NODIR\\*.*", 0x10, {}, 3},
      {"a file as the directory", "A:\\README\\*.*", 0x10, {}, 3},
      {"unmapped drive", "C:\\*.*", 0x10, {}, 3},
  };
  for (const Case& c : cases) {
    uint16_t status = 0;
    // This call must come before the status check below, because list fills in status.
    EXPECT_EQ(f.list(c.search, c.mask, status), c.found) << c.name;
    EXPECT_EQ(status, c.status) << c.name;
  }
  uint16_t status = 0;
  // The search text is 3 + 73 + 4 = 80 bytes, one past the limit, and is refused as a whole with
  // 3. The failure must also drop the earlier search: a find next after it gives 18 and no entry
  // left over from the table above.
  EXPECT_TRUE(f.list("A:\\" + std::string(73, 'X') + "\\*.*", 0x10, status).empty());
  EXPECT_EQ(status, dos_error::kPathNotFound) << "an 80-byte search text";
  EXPECT_EQ(f.dos.findNext(), dos_error::kNoMoreFiles) << "after a failed find first";
}

// Checks the DTA byte by byte, since a DOS program reads it at fixed offsets: attribute at 21,
// time at 22, date at 24, size at 26 and the name from 30 to 42. Words and the size are stored low
// byte first.
TEST(DosFind, DtaHoldsAttributeTimeDateSizeAndNameAtTheirOffsets) {
  TempTree tree;
  const fs::path image = tree.file("A/CT01.IMG", std::string(65536 + 3, 'x'));
  setLocalMtime(image, 1993, 11, 2, 13, 45, 31);
  const fs::path readonly = tree.file("A/RO.IMG", "12");
  fs::permissions(readonly, fs::perms::owner_read);
  // Setting explicit times needs ownership of the file and not write permission, so this works
  // after the file has become read-only. Its missing write permission shows as bit 01h, which
  // turns attribute 20h into 21h.
  setLocalMtime(readonly, 2024, 2, 29, 23, 59, 58);
  setLocalMtime(tree.directory("A/DATA"), 1980, 1, 1, 0, 0, 0);
  DosFixture f(tree);
  // With every byte set to EEh beforehand, the zeros expected after each name must be written by
  // the search; a name shorter than the field could otherwise be followed by stale bytes.
  for (std::size_t k = 0; k < dta::kSize; ++k) {
    f.memory.write8(static_cast<uint32_t>(f.dta.linear() + k), 0xEE);
  }

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;  // DTA offsets 21..42
  };
  // CT01.IMG worked through: 13:45:31 is 13 << 11 | 45 << 5 | 31 / 2 = 6DAFh, stored AF 6D, so the
  // odd second is lost. 2 November 1993 is (1993 - 1980) << 9 | 11 << 5 | 2 = 1B62h, stored 62 1B.
  // The size 65539 is 10003h, stored 03 00 01 00. A directory reports size 0.
  const Case cases[] = {
      {"CT01.IMG", {0x20, 0xAF, 0x6D, 0x62, 0x1B, 0x03, 0x00, 0x01, 0x00,  //
                    'C',  'T',  '0',  '1',  '.',  'I',  'M',  'G',  0,    0, 0, 0, 0}},
      {"DATA", {0x10, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00,  //
                'D',  'A',  'T',  'A',  0,    0,    0,    0,    0,    0, 0, 0, 0}},
      {"RO.IMG", {0x21, 0x7D, 0xBF, 0x5D, 0x58, 0x02, 0x00, 0x00, 0x00,  //
                  'R',  'O',  '.',  'I',  'M',  'G',  0,    0,    0,    0, 0, 0, 0}},
  };
  uint16_t status = f.dos.findFirst(text("A:\\*.*"), 0x10);
  for (const Case& c : cases) {
    ASSERT_EQ(status, 0) << c.name;
    const std::span<const uint8_t> dta_bytes = std::as_const(f.memory).span(f.dta, dta::kSize);
    // The first 21 bytes are left out of the comparison: DOS reserves them for the state of the
    // search, and a program should not read meaning into them.
    EXPECT_EQ(std::vector<uint8_t>(dta_bytes.begin() + 21, dta_bytes.end()), c.bytes) << c.name;
    status = f.dos.findNext();
  }
  EXPECT_EQ(status, dos_error::kNoMoreFiles);
}

// The year has seven bits counted from 1980, so the range ends at 1980 + 127 = 2107. Outside it,
// time and date are clamped together: noon in 1975 becomes midnight on 1 January 1980, and
// midnight in 2110 becomes 23:59:58 on 31 December 2107.
TEST(DosFind, DateWordClampsToTheYearsItCanHold) {
  struct Case {
    const char* name;
    int year, month, day, hour, minute, second;
    uint16_t time, date;
  };
  // For 7 March 2001 the date is 21 << 9 | 3 << 5 | 7 = 2A67h and 08:30 is 8 << 11 | 30 << 5 =
  // 43C0h. The first day has second 1, which halves to 0.
  const Case cases[] = {
      {"before 1980", 1975, 6, 1, 12, 0, 0, 0x0000, 0x0021},
      {"the first day", 1980, 1, 1, 0, 0, 1, 0x0000, 0x0021},
      {"a year of the next century", 2001, 3, 7, 8, 30, 0, 0x43C0, 0x2A67},
      {"the last day", 2107, 12, 31, 23, 59, 59, 0xBF7D, 0xFF9F},
      {"after 2107", 2110, 1, 1, 0, 0, 0, 0xBF7D, 0xFF9F},
  };
  for (const Case& c : cases) {
    TempTree tree;
    setLocalMtime(tree.file("A/T.IMG", "t"), c.year, c.month, c.day, c.hour, c.minute, c.second);
    DosFixture f(tree);
    ASSERT_EQ(f.dos.findFirst(text("A:\\T.IMG"), 0), 0) << c.name;
    EXPECT_EQ(f.memory.read16(f.dta.linear() + dta::kTime), c.time) << c.name;
    EXPECT_EQ(f.memory.read16(f.dta.linear() + dta::kDate), c.date) << c.name;
  }
}

// A host name that fits 8.3 is shown in upper case and Shift-JIS; any other gets an alias of a
// shortened stem, "~" and a number. The files share one directory on purpose, because the names
// they take depend on one another.
TEST(DosNames, HostNamesShowAsDosNamesOrStableAliases) {
  TempTree tree;
  struct Case {
    const char* name;
    std::string host;
    std::string dos;
  };
  // Names that are already valid win over aliases: LONGFI~1.IMG exists, so longfilename.img has to
  // take ~2, and SAME.IMG keeps its name while same.img moves to SAME~1.IMG. In the long Japanese
  // name three characters of two bytes fill the six bytes left before "~1", so no character is
  // split.
  const Case cases[] = {
      {"lower case", "ct01.img", "CT01.IMG"},
      {"mixed case", "Mixed.Txt", "MIXED.TXT"},
      {"UTF-8 Japanese", "\xe7\x94\xbb\xe5\x83\x8f.img", "\x89\xE6\x91\x9C.IMG"},  // 画像
      {"trail byte in the lower-case range", "\xe3\x83\x84.img", "\x83\x63.IMG"},  // ツ
      {"trail byte 5Ch", "\xe8\xa1\xa8.img", "\x95\x5C.IMG"},                      // 表
      {"too long", "longfilename.img", "LONGFI~2.IMG"},
      {"a real name that looks like an alias", "LONGFI~1.IMG", "LONGFI~1.IMG"},
      {"a blank", "my file.img", "MYFILE~1.IMG"},
      {"two dots", "a.b.img", "AB~1.IMG"},
      {"extension too long", "data.json", "DATA~1.JSO"},
      {"clash after upper-casing, own name", "SAME.IMG", "SAME.IMG"},
      {"clash after upper-casing, alias", "same.img", "SAME~1.IMG"},
      {"not UTF-8", "\xff\xfe.img", "_~1.IMG"},
      {"long Japanese, cut at a character",
       "\xe9\x95\xb7\xe3\x81\x84\xe3\x83\x95\xe3\x82\xa1\xe3\x82\xa4\xe3\x83\xab.img",  // 長いファイル
       "\x92\xB7\x82\xA2\x83\x74~1.IMG"},
      {"half-width katakana", "\xef\xbd\xb1\xef\xbd\xb2.img", "\xB1\xB2.IMG"},  // ｱｲ
  };
  for (const Case& c : cases) {
    // Each file contains its own host name, which lets the read-back below tell which file a DOS
    // name really led to.
    tree.file("A/" + c.host, c.host);
  }
  DosFixture f(tree);
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    expected.push_back(c.dos);
  }
  // std::string compares char as unsigned bytes, so the Shift-JIS names sort after the ASCII ones.
  // The listing is expected in this same byte order.
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> first = f.list("A:\\*.*", 0x10);
  EXPECT_EQ(first, expected);
  for (const Case& c : cases) {
    EXPECT_EQ(f.readAll("A:\\" + c.dos), c.host) << c.name << ": the name leads to its file";
  }
  EXPECT_EQ(f.readAll("a:\\longfi~2.img"), "longfilename.img") << "aliases ignore case too";

  tree.file("A/longfilename2.img", "new");
  fs::remove(tree.path("A/my file.img"));
  // Listed through the same file system object, so the aliases handed out in the first listing
  // must still hold. Since ~1 and ~2 are taken, longfilename2.img becomes LONGFI~3.IMG, and
  // removing another file must not renumber anything.
  std::vector<std::string> second = f.list("A:\\*.*", 0x10);
  std::erase(expected, "MYFILE~1.IMG");
  expected.push_back("LONGFI~3.IMG");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(second, expected) << "known entries keep their names, a new one takes the next";
}

// A large directory in which half of the names need aliases from the same long stem. It checks
// that nothing is lost, that no two entries share a name and that the order holds when the numbers
// grow to five digits.
TEST(DosNames, HundredThousandEntriesListCompleteAndUnique) {
  TempTree tree;
  const fs::path big = tree.directory("A/BIG");
  constexpr int kFiles = 100'000;
  for (int k = 0; k < kFiles; ++k) {
    // Adding 100000 and dropping the leading 1 pads the number to five digits: 7 becomes 100007
    // and then "00007".
    const std::string digits = std::to_string(100'000 + k).substr(1);
    const std::string name = k % 2 == 0 ? "f" + digits + ".img" : "long name " + digits + ".img";
    const int fd = ::open((big / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
  DosFixture f(tree);
  const std::vector<std::string> first = f.list("A:\\BIG\\*.IMG", 0);
  ASSERT_EQ(first.size(), static_cast<std::size_t>(kFiles));
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()).size(), first.size());
  EXPECT_TRUE(std::is_sorted(first.begin(), first.end()));
  EXPECT_EQ(first.front(), "F00000.IMG");
  // There are 50,000 long names, so the last number has five digits and leaves 8 - 1 - 5 = 2
  // letters of stem. It sorts last because "~" comes after every letter: LO~50000 follows
  // LONGNA~1, as "~" is greater than "N".
  EXPECT_EQ(first.back(), "LO~50000.IMG") << "the stem shrinks as the number grows";
  EXPECT_EQ(f.list("A:\\BIG\\*.IMG", 0), first) << "a second listing gives the same names";
}

// Two numberings meet here. The current drive counts from 0 for A:, so C: is 2, while the device
// query and current directory calls count from 1 and use 0 for the current drive.
TEST(DosDrives, OnlyMappedDrivesExistAndTheFirstIsCurrent) {
  TempTree tree;
  tree.file("C/ON.C", "c");
  tree.file("E/ON.E", "e");
  Memory memory;
  // The letters are given out of order and one in lower case, so the test shows that the first
  // drive goes by letter and not by position in the list.
  DosFileSystem dos({{'E', tree.path("E")}, {'c', tree.path("C")}}, memory, [] { return 3; });
  EXPECT_EQ(dos.currentDrive(), 2) << "C: is the first mapped drive";
  struct Case {
    uint8_t drive;  // 1 = A
    uint16_t status;
  };
  for (const Case c :
       {Case{1, 15}, Case{3, 0}, Case{4, 15}, Case{5, 0}, Case{15, 15}, Case{16, 15}, Case{0, 0}}) {
    // Starts as true because the flag must come back false from a failed query as well as from a
    // successful one.
    bool remote = true;
    EXPECT_EQ(dos.deviceQuery(c.drive, remote), c.status) << "drive " << int{c.drive};
    EXPECT_FALSE(remote);
    std::array<uint8_t, 64> out{};
    out.fill(0xEE);
    EXPECT_EQ(dos.currentDirectory(c.drive, out), c.status) << "drive " << int{c.drive};
    if (c.status == 0) {
      EXPECT_EQ(out[0], 0) << "the root is empty text";
    }
  }
  // Number 0 is A:, which is not mapped, and 15 is P:, past the last possible letter. A refused
  // change must leave C: current.
  EXPECT_EQ(dos.setCurrentDrive(0), dos_error::kInvalidDrive);
  EXPECT_EQ(dos.setCurrentDrive(15), dos_error::kInvalidDrive);
  EXPECT_EQ(dos.currentDrive(), 2);
  uint16_t handle = 0;
  EXPECT_EQ(dos.open(text("ON.C"), 0, handle), 0) << "a relative path is on the current drive";
  EXPECT_EQ(dos.close(handle), 0);
  EXPECT_EQ(dos.setCurrentDrive(4), 0);
  EXPECT_EQ(dos.currentDrive(), 4);
  EXPECT_EQ(dos.open(text("ON.C"), 0, handle), dos_error::kFileNotFound);
  EXPECT_EQ(dos.open(text("ON.E"), 0, handle), 0);
  EXPECT_EQ(dos.close(handle), 0);
  // An unmapped drive inside a path is error 3, path not found, whereas selecting or querying such
  // a drive gives 15, invalid drive.
  EXPECT_EQ(dos.open(text("A:ON.E"), 0, handle), dos_error::kPathNotFound) << "unmapped";
}

// A bad mapping is a mistake in the host's setup, so it throws std::invalid_argument at once and
// is not left to appear later as a DOS error code. An empty list is valid.
TEST(DosDrives, MappingsAreCheckedAtConstruction) {
  TempTree tree;
  Memory memory;
  struct Case {
    const char* name;
    std::vector<DriveMapping> drives;
  };
  const Case cases[] = {
      {"letter past O", {{'P', tree.drive()}}},
      {"not a letter", {{'1', tree.drive()}}},
      {"missing directory", {{'A', tree.path("missing")}}},
      {"a file, not a directory", {{'A', tree.file("plain", "x")}}},
      {"the same letter twice", {{'A', tree.drive()}, {'A', tree.path("outside")}}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(DosFileSystem(c.drives, memory, [] { return 3; }), std::invalid_argument)
        << c.name;
  }
  EXPECT_NO_THROW(DosFileSystem({}, memory, [] { return 3; })) << "no drives at all";
}

TEST(DosDirectory, ChangeDirectoryStepsThroughTheDrive) {
  TempTree tree;
  tree.file("A/DATA/SUB/IN.IMG", "in");
  tree.file("A/CT01.IMG", "root");
  tree.directory("A/\xe8\xa1\xa8");                                         // 表
  // Keeps "A:" and six of the eight directories, 2 + 6 * 9 = 56 bytes, of which 53 follow "A:\".
  // Adding "\ABCDE.FGH" (10 bytes) reaches 63, the longest text that fits the 64-byte buffer with
  // its NUL; "\ABCDEF.GHI" makes 64.
  const std::string six_deep = deepDirectories(tree).substr(0, 2 + 6 * 9);  // 53 bytes after A:\.
  // Turns the DOS path back into a host path below the tree: "A:\PPPPPPPP\..." loses its "A:",
  // gets the folder "A" in front and has its backslashes replaced.
  std::string six_host = "A" + six_deep.substr(2);
  std::replace(six_host.begin(), six_host.end(), '\\', '/');
  tree.directory(six_host + "/ABCDE.FGH");
  tree.directory(six_host + "/ABCDEF.GHI");
  DosFixture f(tree);
  EXPECT_EQ(f.currentDirectory(), "") << "every drive starts at its root";

  struct Step {
    const char* name;
    std::string path;
    uint16_t status;
    std::string directory;  // afterwards
  };
  // The steps share one file system and start from wherever the previous one ended, so their order
  // matters. A failed step must leave the directory as it was, which is why the same text repeats
  // through the failures.
  const Step steps[] = {
      {"relative, lower case", "data", 0, "DATA"},
      {"relative below the current one", "SUB", 0, "DATA\\SUB"},
      {"parent", "..", 0, "DATA"},
      {"a trailing dot is no part of the name", "A:\\DATA.", 0, "DATA"},
      {"parents past the root stay at the root", "..\\..\\..\\..", 0, ""},
      {"absolute with a trailing backslash", "A:\\DATA\\SUB\\", 0, "DATA\\SUB"},
      {"missing directory", "NODIR", 3, "DATA\\SUB"},
      {"a file", "A:\\CT01.IMG", 3, "DATA\\SUB"},
      {"unmapped drive", "C:\\", 3, "DATA\\SUB"},
      {"empty text", "", 3, "DATA\\SUB"},
      {"the root", "\\", 0, ""},
      {"trail byte 5Ch", "\x95\x5C", 0, "\x95\x5C"},
      {"63 bytes of directory", six_deep + "\\ABCDE.FGH", 0, six_deep.substr(3) + "\\ABCDE.FGH"},
      {"64 bytes are too many", six_deep + "\\ABCDEF.GHI", 3, six_deep.substr(3) + "\\ABCDE.FGH"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(f.dos.changeDirectory(text(s.path)), s.status) << s.name;
    // Asked twice, as drive 0 (the current one) and as drive 1 (A:), since both must name the same
    // directory here.
    EXPECT_EQ(f.currentDirectory(), s.directory) << s.name;
    EXPECT_EQ(f.currentDirectory(1), s.directory) << s.name << " (drive 1 = A)";
  }
  // Returns to a known directory, then checks that open and find both resolve relative paths from
  // it, parent steps included.
  ASSERT_EQ(f.dos.changeDirectory(text("A:\\DATA\\SUB")), 0);
  EXPECT_EQ(f.readAll("IN.IMG"), "in");
  EXPECT_EQ(f.readAll("..\\..\\CT01.IMG"), "root");
  EXPECT_EQ(f.list("*.*"), (std::vector<std::string>{".", "..", "IN.IMG"}));
}

// A link whose target lies outside the drive's folder must look as if it did not exist, both in
// listings and when named directly. Links that end inside the drive work like ordinary entries.
TEST(DosContainment, LinksLeavingTheDriveAreAbsent) {
  TempTree tree;
  tree.file("outside/SECRET.IMG", "secret");
  tree.file("A/DATA/IN.IMG", "in");
  fs::create_directory_symlink("../outside", tree.path("A/OUTDIR"));
  fs::create_directory_symlink(tree.path("outside"), tree.path("A/OUTABS"));
  fs::create_symlink("../outside/SECRET.IMG", tree.path("A/OUT.IMG"));
  fs::create_symlink("GONE.IMG", tree.path("A/DANGLE.IMG"));
  fs::create_directory_symlink("DATA", tree.path("A/INDIR"));
  // From A/DATA the target ".." is the drive's own root. That is the outermost place a link may
  // reach, so UP is listed and can be passed through.
  fs::create_directory_symlink("..", tree.path("A/DATA/UP"));
  DosFixture f(tree);

  EXPECT_EQ(f.list("A:\\*.*"), (std::vector<std::string>{"DATA", "INDIR"}));
  EXPECT_EQ(f.list("A:\\DATA\\*.*"), (std::vector<std::string>{".", "..", "IN.IMG", "UP"}));
  struct Case {
    const char* name;
    const char* path;
    uint16_t open_status;
    uint16_t find_status;
  };
  // The position of the refused link decides the error: as a directory on the way it gives 3, as
  // the last part it gives 2, just as for entries that are really missing.
  const Case cases[] = {
      {"through a relative directory link out", "A:\\OUTDIR\\SECRET.IMG", 3, 3},
      {"through an absolute directory link out", "A:\\OUTABS\\SECRET.IMG", 3, 3},
      {"a file link out", "A:\\OUT.IMG", 2, 2},
      {"a dangling link", "A:\\DANGLE.IMG", 2, 2},
      {"a link to the drive's root", "A:\\DATA\\UP\\DATA\\IN.IMG", 0, 0},
      {"a directory link inside", "A:\\INDIR\\IN.IMG", 0, 0},
  };
  for (const Case& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(f.dos.open(text(c.path), 0, handle), c.open_status) << c.name;
    if (c.open_status == 0) {
      EXPECT_EQ(f.dos.close(handle), 0);
    }
    EXPECT_EQ(f.dos.findFirst(text(c.path), 0x10), c.find_status) << c.name;
  }
  EXPECT_EQ(f.dos.changeDirectory(text("A:\\OUTDIR")), dos_error::kPathNotFound);
  ASSERT_EQ(f.dos.changeDirectory(text("A:\\INDIR")), 0);
  EXPECT_EQ(f.currentDirectory(), "INDIR") << "the DOS path, not the link target";
  ASSERT_EQ(f.dos.changeDirectory(text("..")), 0);
  EXPECT_EQ(f.currentDirectory(), "") << "a link's parent is the directory holding the link";
}

// The answers are those of the DOS critical error handler: 3 fail, 1 retry, 0 ignore. Whichever is
// given, the call must end with 15 after asking once; a retry that was obeyed could loop for ever
// on a folder that stays away.
TEST(DosDrives, VanishedDirectoryCallsTheCriticalErrorHandlerAndFails) {
  for (const uint8_t answer : {uint8_t{3}, uint8_t{1}, uint8_t{0}}) {
    TempTree tree;
    tree.file("A/CT01.IMG", "x");
    DosFixture f(tree, answer);
    // Removed only after the fixture is built, because constructing a drive over a missing
    // directory throws.
    fs::remove_all(tree.drive());
    uint16_t handle = 0;
    EXPECT_EQ(f.dos.open(text("A:\\CT01.IMG"), 0, handle), dos_error::kInvalidDrive) << +answer;
    EXPECT_EQ(f.dos.findFirst(text("A:\\*.*"), 0x10), dos_error::kInvalidDrive) << +answer;
    EXPECT_EQ(f.dos.changeDirectory(text("A:\\")), dos_error::kInvalidDrive) << +answer;
    EXPECT_EQ(f.critical_calls, 3) << "once per call, answer " << +answer;
    bool remote = false;
    EXPECT_EQ(f.dos.deviceQuery(1, remote), 0) << "the drive itself still exists";
  }
}

// The drive's folder is looked at once while calls succeed; a call that meets a missing entry
// looks again, so a folder that goes after the drive was used still fails as an invalid drive.
TEST(DosDrives, DirectoryVanishedAfterUseFailsAsAnInvalidDrive) {
  TempTree tree;
  tree.file("A/CT01.IMG", "x");
  tree.directory("A/DATA");
  DosFixture f(tree);
  // These successful calls put the drive into use before its folder disappears, which is what
  // separates this test from the one above.
  EXPECT_EQ(f.readAll("A:\\CT01.IMG"), "x");
  ASSERT_EQ(f.dos.changeDirectory(text("A:\\DATA")), 0);
  ASSERT_EQ(f.dos.changeDirectory(text("A:\\")), 0);
  fs::remove_all(tree.drive());
  uint16_t handle = 0;
  EXPECT_EQ(f.dos.open(text("A:\\CT01.IMG"), 0, handle), dos_error::kInvalidDrive);
  EXPECT_EQ(f.dos.findFirst(text("A:\\*.*"), 0x10), dos_error::kInvalidDrive);
  EXPECT_EQ(f.dos.changeDirectory(text("A:\\DATA")), dos_error::kInvalidDrive);
  // One handler call for each of the three failed calls: a failure must not be remembered and
  // returned silently the next time.
  EXPECT_EQ(f.critical_calls, 3);
  fs::create_directory(tree.drive());
  tree.file("A/CT01.IMG", "back");
  EXPECT_EQ(f.readAll("A:\\CT01.IMG"), "back") << "a folder made again is a drive again";
}

// The program checks a file by opening and closing it, then opens it again to read it; the host
// file kept open between the two is taken only while the path still leads to that same file.
TEST(DosOpen, OpenAfterACheckSeesTheFileAsItIsNow) {
  // The change runs between the close of the first open and the second open. Lambdas without
  // captures convert to the plain function pointer, so each row can carry its own.
  struct Case {
    const char* name;
    void (*change)(const TempTree&);
    uint8_t mode;
    uint16_t status;
    std::string content;
  };
  // Changing permissions leaves the same file behind the path, so comparing identity alone would
  // miss it; those rows expect 5 and need the access to be checked anew. The row opened with mode
  // 2 fails although the first open with mode 2 had succeeded.
  const Case cases[] = {
      {"unchanged", [](const TempTree&) {}, 0, 0, "first"},
      {"replaced by another file",
       [](const TempTree& tree) {
         // The new file is written under another name and renamed over the old one, so the path
         // leads to a different file. Writing into CT01.IMG directly would have kept the same one,
         // and a host file left open would have shown the new content anyway.
         tree.file("A/NEW.TMP", "second");
         fs::rename(tree.path("A/NEW.TMP"), tree.path("A/CT01.IMG"));
       },
       0, 0, "second"},
      {"made unreadable",
       [](const TempTree& tree) { fs::permissions(tree.path("A/CT01.IMG"), fs::perms::none); }, 0,
       5, ""},
      {"made read-only, opened for writing",
       [](const TempTree& tree) {
         fs::permissions(tree.path("A/CT01.IMG"), fs::perms::owner_read);
       },
       2, 5, ""},
      {"removed", [](const TempTree& tree) { fs::remove(tree.path("A/CT01.IMG")); }, 0, 2, ""},
      {"replaced by a directory",
       [](const TempTree& tree) {
         fs::remove(tree.path("A/CT01.IMG"));
         tree.directory("A/CT01.IMG");
       },
       0, 5, ""},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.file("A/CT01.IMG", "first");
    DosFixture f(tree);
    uint16_t handle = 0;
    ASSERT_EQ(f.dos.open(text("A:\\CT01.IMG"), 2, handle), 0) << c.name;
    ASSERT_EQ(f.dos.close(handle), 0) << c.name;
    c.change(tree);
    // Reuses handle, so a status of 0 must come with a fresh value for the read and close below to
    // succeed.
    const uint16_t status = f.dos.open(text("A:\\CT01.IMG"), c.mode, handle);
    EXPECT_EQ(status, c.status) << c.name;
    if (status == 0) {
      std::array<uint8_t, 16> buffer{};
      uint16_t count = 0;
      EXPECT_EQ(f.dos.read(handle, buffer, count), 0) << c.name;
      EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), c.content) << c.name;
      EXPECT_EQ(f.dos.close(handle), 0) << c.name;
    }
  }
}

// Bytes read ahead of the DOS reads never hide what the host holds past them: a read that uses
// them up asks the host for the rest, and finds what was added since.
TEST(DosRead, BytesAddedAfterTheReadAheadAreReadLikeTheRest) {
  TempTree tree;
  const fs::path image = tree.file("A/CT01.IMG", std::string(20000, 'a'));
  DosFixture f(tree);
  uint16_t handle = 0;
  ASSERT_EQ(f.dos.open(text("A:\\CT01.IMG"), 0, handle), 0);
  std::vector<uint8_t> buffer(16384);
  uint16_t count = 0;
  ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes it,
  // so the bytes are in the file before the next DOS read. That read must give the 3616 bytes left
  // of the first 20000 and the three new ones in one go.
  std::ofstream(image, std::ios::binary | std::ios::app) << "xyz";
  ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), std::string(3616, 'a') + "xyz");
  ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
  EXPECT_EQ(count, 0);
  // The previous read returned a count of 0, so this shows that reaching the end is not final: the
  // next read asks the host again.
  std::ofstream(image, std::ios::binary | std::ios::app) << "more";
  ASSERT_EQ(f.dos.read(handle, buffer, count), 0);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + count), "more") << "after the end";
  EXPECT_EQ(f.dos.close(handle), 0);
}

// The host's own limit on descriptors is MS-DOS's "too many open files" (4), not "access
// denied", whether it stops the folder's reading or the file's open; the host's error is kept
// for the message. The process's limit binds root too, so this runs as any user.
TEST(DosOpen, HostOutOfDescriptorsIsTooManyOpenFiles) {
  for (const bool folder_read_first : {false, true}) {
    TempTree tree;
    tree.file("A/CT01.IMG", "x");
    DosFixture f(tree);
    if (folder_read_first) {
      EXPECT_EQ(f.readAll("A:\\CT01.IMG"), "x");
    }
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    // The host hands out the lowest free descriptor number, so opening and closing something
    // reveals it. If it is 5, then 0 to 4 are in use, and a limit of 5 leaves no number for the
    // next open.
    const int lowest_free = ::open(tree.drive().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit lowered = before;
    // Only the soft limit is lowered; with the hard limit untouched, the process may raise it
    // again without privileges.
    lowered.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    uint16_t handle = 0;
    const uint16_t status = f.dos.open(text("A:\\CT01.IMG"), 0, handle);
    // Status and host error are stored and the limit is restored before anything is checked, since
    // a failing assertion that returned early would leave the rest of the test program without
    // descriptors.
    const int host_error = f.dos.lastHostError();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &before), 0);
    EXPECT_EQ(status, dos_error::kTooManyOpenFiles) << folder_read_first;
    EXPECT_EQ(host_error, EMFILE) << folder_read_first;
    EXPECT_EQ(f.readAll("A:\\CT01.IMG"), "x") << "opens again once descriptors are free";
  }
}

// A file on a read-only mount opens for reading only, as on a write-protected disk. The mount is
// made in a child process's own mount namespace (as root, or in a user namespace), so nothing
// outside the test sees it; where neither can be had the test is skipped.
TEST(DosOpen, ReadOnlyMountRefusesWritingButNotReading) {
  TempTree tree;
  // The child has no other channel to the parent than its exit code, which otherwise is the number
  // of failed opens, 0 to 3. The value must stay outside that range.
  constexpr int kCannotMount = 77;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root may create a mount namespace directly. Another user needs a new user namespace with it,
    // which grants the right to mount inside that namespace.
    const int flags = ::geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS;
    // The order matters: mounts are first made private throughout the tree, since a shared one
    // would pass the new mount on to the parent's namespace. Only then is a small tmpfs put over
    // the drive's folder.
    if (::unshare(flags) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", tree.drive().c_str(), "tmpfs", 0, "size=64k") != 0) {
      ::_exit(kCannotMount);
    }
    // Written after the tmpfs is mounted, because the mount hides what the folder held before, and
    // before the remount, which ends all writing to it.
    tree.file("A/CT01.IMG", "image");
    if (::mount(nullptr, tree.drive().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
      ::_exit(kCannotMount);
    }
    DosFixture f(tree);
    // Failures are counted by hand because a gtest expectation failing in the child would not
    // reach the parent's results. The child leaves through _exit, which runs no destructors, so
    // the tree is removed once, by the parent.
    int failures = 0;
    for (const auto& [mode, expected] : {std::pair<uint8_t, uint16_t>{0, 0}, {2, 5}, {1, 5}}) {
      uint16_t handle = 0;
      const uint16_t status = f.dos.open(text("A:\\CT01.IMG"), mode, handle);
      failures += status != expected ? 1 : 0;
      if (status == 0) {
        f.dos.close(handle);
      }
    }
    ::_exit(failures);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code; checking this first keeps a crash from being
  // taken for a skip or a pass.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kCannotMount) {
    GTEST_SKIP() << "no mount namespace to be had here";
  }
  EXPECT_EQ(WEXITSTATUS(status), 0) << "opens with the wrong status on the read-only mount";
}

}  // namespace
}  // namespace yomitas::platform
