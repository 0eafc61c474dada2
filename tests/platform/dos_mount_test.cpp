// A host folder laid over a directory of a drive: what its parent lists, what the program reaches
// through it, and that the drive's safety rules hold inside it (links stay in the folder, FIFOs
// never open, ".." never leaves the drive).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dos_filesystem.h"
#include "support/test_folder.h"

namespace yomitas::platform {
namespace {

namespace fs = std::filesystem;

// The result points into s, so s has to outlive its use; a temporary made from a literal lasts to
// the end of the full expression, long enough for the call it is passed to.
DosText text(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Parent folders are created on the way, and the unnamed stream closes at the end of its
// statement, so the bytes are on the host before the next step looks for them.
void writeFile(const fs::path& at, const std::string& content) {
  fs::create_directories(at.parent_path());
  std::ofstream(at, std::ios::binary) << content;
}

// Drive A: is folder "drive"; "mine" is laid over A:\ECHODATA\.
struct Mounted {
  // The folder "mine" must exist by now, because mount() refuses one that is not there; the tests
  // therefore write their files before they build this.
  explicit Mounted(const testing::TestFolder& folder)
      : dos({{'A', folder / "drive"}}, memory, [] { return uint8_t{3}; }) {
    dos.setDta(dta);
    dos.mount({'A', {"ECHODATA"}, folder / "mine"});
  }

  std::vector<std::string> list(const std::string& search) {
    std::vector<std::string> names;
    // Mask 10h adds directories to the plain files. A first search that fails ends the loop at
    // once, so an error and a search without a match both give an empty list.
    for (uint16_t status = dos.findFirst(text(search), 0x10); status == 0;
         status = dos.findNext()) {
      std::string name;
      const uint32_t at = dta.linear() + static_cast<uint32_t>(dta::kName);
      // A DOS name field is 13 bytes: eight, a dot, three and a closing NUL. "CT01.IMG" has its
      // NUL at offset 8.
      for (uint32_t k = 0; k < 13 && memory.read8(at + k) != 0; ++k) {
        name += static_cast<char>(memory.read8(at + k));
      }
      names.push_back(name + ((memory.read8(dta.linear() + dta::kAttribute) & 0x10) ? "/" : ""));
    }
    return names;
  }

  // The file's bytes, or the DOS code its open failed with.
  std::string read(const std::string& path) {
    uint16_t handle = 0;
    if (const uint16_t status = dos.open(text(path), 0, handle)) {
      return "error " + std::to_string(status);
    }
    // Contents past 64 bytes would be cut off; the files these tests write are shorter.
    std::array<uint8_t, 64> buffer{};
    uint16_t count = 0;
    dos.read(handle, buffer, count);
    dos.close(handle);
    return {reinterpret_cast<const char*>(buffer.data()), count};
  }

  std::string currentDirectory() {
    // Zeroed first, so a NUL follows the path written into it. Drive number 0 asks for the current
    // drive.
    std::array<uint8_t, 64> out{};
    dos.currentDirectory(0, out);
    return reinterpret_cast<const char*>(out.data());
  }

  // Members are initialised in this order: the DTA is allocated from memory and dos is built on
  // it, so memory has to come first.
  Memory memory;
  FarPointer dta = memory.allocate(dta::kSize);
  DosFileSystem dos;
};

TEST(DosMount, FolderShowsAsTheDirectoryAndItsParentListsIt) {
  testing::TestFolder folder;
  writeFile(folder / "drive/ZED.IMG", "zed");
  writeFile(folder / "drive/ALPHA/IN.IMG", "alpha");
  writeFile(folder / "mine/ct01.img", "mine");
  writeFile(folder / "mine/OLD/B.IMG", "old");
  Mounted m(folder);

  EXPECT_EQ(m.list("A:\\*.*"), (std::vector<std::string>{"ALPHA/", "ECHODATA/", "ZED.IMG"}))
      << "listed in name order among the drive's own entries";
  EXPECT_EQ(m.list("A:\\ECHODATA\\*.*"),
            (std::vector<std::string>{"./", "../", "CT01.IMG", "OLD/"}));
  EXPECT_EQ(m.read("A:\\ECHODATA\\CT01.IMG"), "mine");
  EXPECT_EQ(m.read("A:\\ECHODATA\\OLD\\B.IMG"), "old");
  // One ".." leaves OLD, the next leaves ECHODATA. On the host path the same two steps would end
  // beside "drive", where no ZED.IMG lies.
  EXPECT_EQ(m.read("A:\\ECHODATA\\OLD\\..\\..\\ZED.IMG"), "zed") << "up out of it onto the drive";
  ASSERT_EQ(m.dos.changeDirectory(text("A:\\ECHODATA\\OLD")), 0);
  EXPECT_EQ(m.currentDirectory(), "ECHODATA\\OLD") << "the DOS path, not the host folder's";
  EXPECT_EQ(m.read("..\\CT01.IMG"), "mine");
  EXPECT_EQ(m.read("..\\..\\..\\..\\ZED.IMG"), "zed") << "\"..\" stops at the drive's root";
}

TEST(DosMount, FolderHidesWhatTheDriveHoldsAtThatPlace) {
  for (const bool drive_has_a_file : {false, true}) {
    testing::TestFolder folder;
    if (drive_has_a_file) {
      writeFile(folder / "drive/ECHODATA", "a file of that name");
    } else {
      writeFile(folder / "drive/ECHODATA/OWN.IMG", "drive's own");
    }
    writeFile(folder / "mine/CT01.IMG", "mine");
    Mounted m(folder);
    // Exactly one entry is expected: the drive's own ECHODATA must neither show as a file nor
    // appear a second time.
    EXPECT_EQ(m.list("A:\\*.*"), (std::vector<std::string>{"ECHODATA/"})) << drive_has_a_file;
    EXPECT_EQ(m.list("A:\\ECHODATA\\*.IMG"), (std::vector<std::string>{"CT01.IMG"}));
    EXPECT_EQ(m.read("A:\\ECHODATA\\OWN.IMG"), "error 2");
    EXPECT_EQ(m.read("A:\\ECHODATA"), "error 5") << "a directory never opens as a file";
  }
}

TEST(DosMount, LinksStayInsideTheFolderAndFifosNeverOpen) {
  testing::TestFolder folder;
  writeFile(folder / "drive/ON_DRIVE.IMG", "drive");
  writeFile(folder / "outside/SECRET.IMG", "secret");
  writeFile(folder / "mine/CT01.IMG", "mine");
  fs::create_symlink("CT01.IMG", folder / "mine/SAME.IMG");
  // A relative link target counts from the link's own folder, so this one leads out of "mine".
  fs::create_symlink("../outside/SECRET.IMG", folder / "mine/OUT.IMG");
  fs::create_symlink("../drive/ON_DRIVE.IMG", folder / "mine/DRIVE.IMG");
  fs::create_directory_symlink("..", folder / "mine/UP");
  ASSERT_EQ(::mkfifo((folder / "mine/PIPE.IMG").c_str(), 0644), 0);
  Mounted m(folder);

  EXPECT_EQ(m.list("A:\\ECHODATA\\*.IMG"), (std::vector<std::string>{"CT01.IMG", "SAME.IMG"}))
      << "the links out are absent, the FIFO a system entry this mask leaves out";
  EXPECT_EQ(m.read("A:\\ECHODATA\\SAME.IMG"), "mine") << "a link inside the folder";
  EXPECT_EQ(m.read("A:\\ECHODATA\\OUT.IMG"), "error 2") << "a link out of the folder";
  EXPECT_EQ(m.read("A:\\ECHODATA\\DRIVE.IMG"), "error 2") << "a link onto the drive below";
  // Code 3 is path not found: the refused link is a directory on the way, while a refused last
  // name gives 2, file not found.
  EXPECT_EQ(m.read("A:\\ECHODATA\\UP\\outside\\SECRET.IMG"), "error 3");
  EXPECT_EQ(m.read("A:\\ECHODATA\\PIPE.IMG"), "error 5") << "opened would block the program";
}

TEST(DosMount, MountsAreCheckedWhenMade) {
  testing::TestFolder folder;
  fs::create_directories(folder / "drive");
  fs::create_directories(folder / "mine");
  Memory memory;
  DosFileSystem dos({{'A', folder / "drive"}}, memory, [] { return uint8_t{3}; });
  struct Case {
    const char* name;
    DirectoryMount mount;
  };
  const Case cases[] = {
      {"an unmapped drive", {'B', {"ECHODATA"}, folder / "mine"}},
      {"a letter past O", {'P', {"ECHODATA"}, folder / "mine"}},
      {"the drive's root", {'A', {}, folder / "mine"}},
      {"a folder that is not there", {'A', {"ECHODATA"}, folder / "gone"}},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(dos.mount(c.mount), std::invalid_argument) << c.name;
  }
  // The refused mount of the absent folder named this same place, so success here also shows that
  // it left nothing behind.
  dos.mount({'A', {"ECHODATA"}, folder / "mine"});
  EXPECT_THROW(dos.mount({'A', {"ECHODATA"}, folder / "mine"}), std::invalid_argument)
      << "twice at one place";
}

}  // namespace
}  // namespace yomitas::platform
