// The file chooser over real temporary directories: how typed and listed paths are classified,
// the path each kind of entry stands for, long directories, and the list position kept from one
// call to the next. Keys come from a key script through the headless runner; when the script
// runs out the machine switches off inside the chooser, with its list on screen.
#include "filechooser/file_chooser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "filechooser/chooser_rig.h"
#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "platform/machine.h"

namespace yomitas::filechooser {
namespace {

namespace fs = std::filesystem;
using console::FixedText;

std::string text(console::TextView bytes) {
  return std::string(bytes.begin(), bytes.end());
}

template <std::size_t N>
FixedText<N> fixed(const std::string& s) {
  return FixedText<N>::copyOf({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
}

std::string padded(const std::string& s, std::size_t n) {
  return s + std::string(n - s.size(), ' ');
}

class ChooserTest : public ::testing::Test {
 protected:
  ChooserTest() {
    std::string pattern = (fs::temp_directory_path() / "yomitas-chooser-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    fs::create_directories(root_ / "B");
  }
  ~ChooserTest() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void file(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }

  // The layers over a machine whose drive A: is the temporary directory, with B: inside it.
  struct Rig : testing::ChooserRig {
    explicit Rig(const fs::path& root)
        : ChooserRig(platform::MachineSettings{
              {platform::DriveMapping{'A', root}, platform::DriveMapping{'B', root / "B"}}}) {}
  };

  Rig& rig() {
    if (!rig_) {
      rig_ = std::make_unique<Rig>(root_);
    }
    return *rig_;
  }

  // One call of the chooser under the script; false when the script ran out inside it.
  bool choose(const std::string& script) {
    host::HeadlessRunner runner(host::parseKeyScript(script), rig().clock,
                                [](const platform::Machine&, const std::string&) {});
    rig().machine.setHost(&runner);
    bool returned = true;
    try {
      rig().chooser.ChooseFile(dir_.bytes(), FixedText<4>(".IMG"), path_.bytes(), name_.bytes(),
                               status_);
    } catch (const platform::PowerOff&) {
      returned = false;
    }
    rig().machine.setHost(nullptr);
    return returned;
  }

  // The one-byte characters of the list row (4 for the first) from the panel's first column.
  std::string listRow(int row, int n = 8) {
    std::string bytes;
    for (int k = 0; k < n; ++k) {
      bytes += static_cast<char>(rig().machine.textVram().charWord((row - 1) * 80 + 62 + k) & 0xFF);
    }
    return bytes;
  }

  fs::path root_;
  std::unique_ptr<Rig> rig_;
  FixedText<50> dir_ = "A:\\ECHODATA\\";
  FixedText<50> path_;
  FixedText<13> name_;
  int32_t status_ = 0;
};

TEST_F(ChooserTest, ClassifyPathJudgesTheLastComponentAndKeepsTheDirectoryOnARefusal) {
  file("ECHODATA/CT01.IMG");
  file("DATA.OLD/CT02.IMG");
  file("ROOT.IMG");
  file("\xe8\xa1\xa8/CT.IMG");  // 表, Shift-JIS 95 5C: its trail byte is no separator
  file("RO.IMG");
  fs::permissions(root_ / "RO.IMG", fs::perms::owner_read | fs::perms::group_read);
  struct Case {
    std::string path;
    int32_t result;
    std::string dir;   // after the call, from "A:\PREVIOUS\"
    std::string name;  // "-" when the call leaves it alone
  };
  const Case cases[] = {
      {"A:\\ECHODATA\\..", 1, "A:\\", "-"},
      {"A:\\X\\Y\\..", 1, "A:\\X\\", "-"},
      {"B:\\..", 1, "B:\\", "-"},  // at a root, ".." stays there, not in the current one
      {"..", 1, "A:\\", "-"},      // the current directory's rule, never a blank directory
      {"A:\\ECHODATA\\", 2, "A:\\ECHODATA\\", "-"},
      {"A:\\ECHODATA\\CT01.IMG", 0, "A:\\ECHODATA\\", "CT01.IMG"},
      {"A:\\DATA.OLD\\CT02.IMG", 0, "A:\\DATA.OLD\\", "CT02.IMG"},
      {"A:\\ECHODATA\\..\\ECHODATA\\CT01.IMG", 0, "A:\\ECHODATA\\..\\ECHODATA\\", "CT01.IMG"},
      {"A:\\\x95\x5c\\CT.IMG", 0, "A:\\\x95\x5c\\", "CT.IMG"},
      {"ROOT.IMG", 0, "A:\\", "ROOT.IMG"},
      {"A:\\RO.IMG", 0, "A:\\", "RO.IMG"},  // read-only is still an image
      {"A:\\ECHODATA\\CT01.IMGX", 3, "A:\\PREVIOUS\\", "CT01.IMGX"},
      {"A:\\NONE.IMG", 4, "A:\\", "NONE.IMG"},
      {"A:\\ECHODATA\\ABCDEFGHIJKL.IMG", 4, "A:\\ECHODATA\\", "ABCDEFGHIJKL."},
      {"A", 4, "A:\\", "A"},
      {"", 3, "A:\\PREVIOUS\\", "-"},
  };
  for (const Case& c : cases) {
    FixedText<50> path = fixed<50>(c.path);
    FixedText<50> dir = "A:\\PREVIOUS\\";
    FixedText<13> name = "-";
    EXPECT_EQ(rig().chooser.ClassifyPath(path, dir.bytes(), name.bytes()), c.result) << c.path;
    EXPECT_EQ(text(dir), padded(c.dir, 50)) << c.path;
    EXPECT_EQ(text(name), padded(c.name, 13)) << c.path;
  }
}

TEST_F(ChooserTest, EntryPathBuildsTheEntrysPathWithinThePathsBytes) {
  auto entry = [](const std::string& s) {
    FileEntry e{};
    e.fill(' ');
    std::copy(s.begin(), s.end(), e.begin());
    return e;
  };
  const std::string long_dir = "A:\\" + std::string(46, 'D') + "\\";  // 50 bytes
  struct Case {
    std::string dir;
    FileEntry entry;
    std::string path;
  };
  const Case cases[] = {
      {"", entry("C:\\"), "C:\\"},
      {"A:\\ECHODATA\\", entry(".."), "A:\\ECHODATA\\.."},
      {"A:\\ECHODATA\\", entry("OLD      <DIR>"), "A:\\ECHODATA\\OLD\\"},
      {"A:\\ECHODATA\\", entry("CT01     93-11-02"), "A:\\ECHODATA\\CT01.IMG"},
      {long_dir, entry("CT01     93-11-02"), long_dir},
      // A double-byte character the end of the path would halve is left out whole.
      {"A:\\" + std::string(46, 'D'), entry("\x95\x5c"), "A:\\" + std::string(46, 'D')},
  };
  for (const Case& c : cases) {
    FixedText<50> path;
    FileChooser::EntryPath(fixed<50>(c.dir), FixedText<4>(".IMG"), path.bytes(), c.entry);
    EXPECT_EQ(text(path), padded(c.path, 50)) << c.dir;
  }
}

TEST_F(ChooserTest, DirectoriesUpToFortyBytesListTheirImages) {
  for (const std::string directory :
       {"DIRAAAAA/DIRBBBBB/DIRCCCCC/DIRDDD", "DIRAAAAA/DIRBBBBB/DIRCCCCC/DIRDDDD/E"}) {
    file(directory + "/CT01.IMG");
    file(directory + "/CT02.IMG");
    std::string dos = "A:\\" + directory + "\\";
    std::replace(dos.begin(), dos.end(), '/', '\\');
    dir_ = fixed<50>(dos);
    EXPECT_FALSE(choose(""));
    EXPECT_EQ(rig().chooser.state().count, 3) << dos.size() << " bytes: " << dos;
    EXPECT_EQ(listRow(5), "CT01    ") << dos;
  }
}

// The name field holds 40 bytes: a path whose 40th byte starts a double-byte character shows
// without that half character.
TEST_F(ChooserTest, TheFieldDropsACharacterItsEndWouldHalve) {
  const std::string directory = "DIRAAAAA/DIRBBBBB/DIRCCCCC/DIRDDDDD";  // A:\...\ is 39 bytes
  file(directory + "/\xe8\xa1\xa8.IMG");                                // 表, 95 5C
  dir_ = "A:\\DIRAAAAA\\DIRBBBBB\\DIRCCCCC\\DIRDDDDD\\";
  EXPECT_FALSE(choose("DOWN"));
  std::string field;
  for (int column = 14; column <= 53; ++column) {
    field += static_cast<char>(rig().machine.textVram().charWord(19 * 80 + column - 1) & 0xFF);
  }
  EXPECT_EQ(field, padded("A:\\DIRAAAAA\\DIRBBBBB\\DIRCCCCC\\DIRDDDDD\\", 40));
}

// A position kept from the last call is brought inside a list that is now shorter.
TEST_F(ChooserTest, AKeptPositionStaysInsideTheNewList) {
  for (int i = 0; i < 100; ++i) {
    file("MANY/F" + std::to_string(1000 + i) + ".IMG");
  }
  file("OTHER/X.IMG");
  dir_ = "A:\\MANY\\";
  ASSERT_TRUE(choose("ROLLUP*20 DOWN*20 HOME \"A:\\\\OTHER\\\\X.IMG\" RETURN"));
  EXPECT_GT(rig().chooser.state().firstShown, 80);
  EXPECT_EQ(text(dir_), padded("A:\\OTHER\\", 50));
  EXPECT_FALSE(choose(""));
  EXPECT_EQ(rig().chooser.state().firstShown, 1);
  EXPECT_EQ(rig().chooser.state().cursor, 1);
  EXPECT_EQ(listRow(4), "..      ");
  EXPECT_EQ(listRow(5), "X       ");
  EXPECT_EQ(listRow(6), "        ");
}

}  // namespace
}  // namespace yomitas::filechooser
