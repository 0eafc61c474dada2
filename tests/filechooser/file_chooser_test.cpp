// The file chooser over real temporary directories: how typed and listed paths are classified,
// the path each kind of entry stands for, long directories, and the list position kept from one
// call to the next, the keys of the list interaction, its messages and its colours. Keys come
// from a key script through the headless runner, or as groups typed at once; when they run out
// the machine switches off inside the chooser, with its list on screen.
#include "filechooser/file_chooser.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "filechooser/chooser_rig.h"
#include "filechooser/chooser_texts.h"
#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "platform/machine.h"
#include "ui/field_rig.h"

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
    fs::create_directories(root_ / "O");
  }
  ~ChooserTest() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  void file(const std::string& relative) {
    fs::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << "x";
  }

  // The layers over a machine whose drive A: is the temporary directory, with B: and the last
  // drive, O:, inside it.
  struct Rig : testing::ChooserRig {
    explicit Rig(const fs::path& root)
        : ChooserRig(platform::MachineSettings{{platform::DriveMapping{'A', root},
                                                platform::DriveMapping{'B', root / "B"},
                                                platform::DriveMapping{'O', root / "O"}}}) {}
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
    return chooseUnder(runner);
  }

  // One call of the chooser under groups of keys, each group typed at once; false when the
  // groups ran out inside it. at_wait sees the screen while each beep sounds.
  bool chooseKeys(const std::vector<ui::testing::KeyGroup>& groups,
                  const ui::testing::GroupHost::Look& at_wait = {}) {
    ui::testing::GroupHost host(rig().clock);
    host.look({}, at_wait);
    host.add(groups);
    return chooseUnder(host);
  }

  // One call of the chooser with host feeding the machine; false when it switched the machine off.
  bool chooseUnder(platform::Host& host) {
    rig().machine.setHost(&host);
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

  // The list row (4 to 17) marked in reverse video; 0 for none, -1 for more than one.
  int markedRow() {
    int marked = 0;
    for (int row = 4; row <= 17; ++row) {
      if ((rig().attrAt(row, 63) & 0x04) != 0) {
        marked = marked == 0 ? row : -1;
      }
    }
    return marked;
  }

  // The name field's 40 cells.
  std::string field() {
    std::string bytes;
    for (int column = 14; column <= 53; ++column) {
      bytes += static_cast<char>(rig().charAt(20, column) & 0xFF);
    }
    return bytes;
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

// Keys for the chooser's field: the bytes of a typed path one group each (a long path would
// not fit the key buffer at once), and special keys.
using ui::testing::KeyGroup;
namespace scan = platform::scan;

std::vector<KeyGroup> typedOneByOne(const std::string& text) {
  std::vector<KeyGroup> groups;
  for (const char c : text) {
    groups.push_back(ui::testing::typed(std::string(1, c)));
  }
  return groups;
}

std::vector<KeyGroup> keys(std::initializer_list<std::vector<KeyGroup>> parts) {
  std::vector<KeyGroup> all;
  for (const auto& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

const KeyGroup kDown = ui::testing::key(scan::kDown);
const KeyGroup kReturn = ui::testing::key(scan::kReturn);
const KeyGroup kHome = ui::testing::key(scan::kHome);

// The tree of the key table: A:\ECHODATA\ with OLD, A.IMG and B.IMG; A:\MANY\ with 30 images,
// more than a page; B:\ with Y.IMG and O:\ with Z.IMG.
class ChooserKeys : public ChooserTest {
 protected:
  ChooserKeys() {
    fs::create_directories(root_ / "ECHODATA" / "OLD");
    file("ECHODATA/A.IMG");
    file("ECHODATA/B.IMG");
    for (int i = 0; i < 30; ++i) {
      file("MANY/F" + std::to_string(1000 + i) + ".IMG");
    }
    file("B/Y.IMG");
    file("O/Z.IMG");
  }

  // What the row-20 message cells hold while a beep sounds, and the same text as the console
  // writes it in red on an unused row, for comparison.
  struct Message {
    std::vector<uint16_t> chars;
    std::vector<uint16_t> attrs;
  };
  Message messageCells(int row, std::size_t n) {
    Message m;
    for (int k = 0; k < static_cast<int>(n); ++k) {
      m.chars.push_back(rig().charAt(row, 63 + k));
      m.attrs.push_back(rig().attrAt(row, 63 + k));
    }
    return m;
  }
};

struct KeyCase {
  const char* name;
  std::string dir;
  std::vector<KeyGroup> keys;
  std::vector<std::string> rows;  // the list's first rows, 8 characters each
  int marked;                     // the list row in reverse video
  std::string field;              // the name field's text
  console::TextView message;      // the row-20 message while the beep sounds; empty for none
  bool returned;
  int32_t status;  // when returned

  friend void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
};

const std::vector<KeyCase> kKeyCases = {
    {"FirstCallMarksTheTopRow",
     "A:\\ECHODATA\\",
     {},
     {"..      ", "OLD     ", "A       ", "B       "},
     4,
     "A:\\ECHODATA\\..",
     {},
     false,
     0},
    {"DownMovesTheMark",
     "A:\\ECHODATA\\",
     {kDown},
     {"..      "},
     5,
     "A:\\ECHODATA\\OLD\\",
     {},
     false,
     0},
    // Keys waiting behind a list key are thrown away: one step, not three. kbGetKey already
    // empties the buffer when it takes a special key, and the chooser empties it again after
    // the key; keys reach the buffer only while the machine idles, which it does not do
    // between the two, so this row fails only when both are gone.
    {"KeysTypedAheadOfAListKeyAreDropped",
     "A:\\ECHODATA\\",
     {KeyGroup{{ui::testing::special(scan::kDown), ui::testing::special(scan::kDown),
                ui::testing::special(scan::kDown)}}},
     {"..      "},
     5,
     "A:\\ECHODATA\\OLD\\",
     {},
     false,
     0},
    {"ShiftDownPagesForward",
     "A:\\MANY\\",
     {ui::testing::key(scan::kDown, scan::kShift)},
     {"F1005   "},
     4,
     "A:\\MANY\\F1005.IMG",
     {},
     false,
     0},
    {"ShiftUpPagesBack",
     "A:\\MANY\\",
     {ui::testing::key(scan::kDown, scan::kShift), ui::testing::key(scan::kUp, scan::kShift)},
     {"..      "},
     4,
     "A:\\MANY\\..",
     {},
     false,
     0},
    {"RollUpPagesForward",
     "A:\\MANY\\",
     {ui::testing::key(scan::kRollUp)},
     {"F1005   "},
     4,
     "A:\\MANY\\F1005.IMG",
     {},
     false,
     0},
    // The drives that exist, to the last one, O:.
    {"AnEmptiedFieldListsTheDrivesToO",
     "A:\\ECHODATA\\",
     {kHome, kReturn},
     {"A:\\     ", "B:\\     ", "O:\\     ", "        "},
     4,
     "A:\\",
     {},
     false,
     0},
    // An extension of four letters: the name is refused and the list stays as it was.
    {"ALongExtensionIsAnInvalidNameAndTheListStays",
     "A:\\ECHODATA\\",
     keys({{kHome}, typedOneByOne("A:\\ECHODATA\\A.IMGX"), {kReturn}}),
     {"..      ", "OLD     "},
     4,
     "A:\\ECHODATA\\..",
     kInvalidName,
     false,
     0},
    // A file that cannot be opened: the directory it names is listed.
    {"AMissingFileIsReportedAndItsDirectoryListed",
     "A:\\ECHODATA\\",
     keys({{kHome}, typedOneByOne("B:\\NONE.IMG"), {kReturn}}),
     {"Y       ", "        "},
     4,
     "B:\\Y.IMG",
     kNoSuchFile,
     false,
     0},
    {"ATypedPathIsChosenAsRowOne",
     "A:\\MANY\\",
     keys({{kDown, kDown, kHome}, typedOneByOne("B:\\Y.IMG"), {kReturn}}),
     {"..      "},
     0,
     std::string(40, ' '),
     {},
     true,
     1},
    {"EscLeavesAndClearsTheFieldsRow",
     "A:\\ECHODATA\\",
     {kDown, ui::testing::key(scan::kEsc)},
     {"..      "},
     0,
     std::string(40, ' '),
     {},
     true,
     console::KEY_ESC},
};

class ChooserKeyTable : public ChooserKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ChooserKeyTable, ListsMarksAndReportsAsTheKeysSay) {
  const KeyCase& c = GetParam();
  dir_ = fixed<50>(c.dir);
  std::vector<Message> seen;
  const std::size_t message_cells = c.message.empty() ? 17 : c.message.size();
  const bool returned = chooseKeys(
      c.keys, [&](const platform::Machine&) { seen.push_back(messageCells(20, message_cells)); });
  EXPECT_EQ(returned, c.returned);
  if (c.returned) {
    EXPECT_EQ(status_, c.status);
  }
  for (std::size_t k = 0; k < c.rows.size(); ++k) {
    EXPECT_EQ(listRow(4 + static_cast<int>(k)), c.rows[k]) << "list row " << k + 1;
  }
  EXPECT_EQ(markedRow(), c.marked);
  EXPECT_EQ(field(), padded(c.field, 40));
  std::vector<int64_t> beeps;
  for (const auto& beep : rig().machine.buzzer().beeps()) {
    beeps.push_back(beep.ms);
  }
  if (c.message.empty()) {
    EXPECT_TRUE(beeps.empty());
    return;
  }
  EXPECT_EQ(beeps, std::vector<int64_t>{1500});
  // Afterwards the message's place is blank and white again.
  EXPECT_EQ(messageCells(20, 1).chars[0] & 0xFF, ' ');
  EXPECT_EQ(messageCells(20, 1).attrs[0], 0xE1);
  ASSERT_EQ(seen.size(), 1u);
  rig().console.txtPrint(25, 63, c.message, 2, 0);
  const Message expected = messageCells(25, c.message.size());
  EXPECT_EQ(seen[0].chars, expected.chars);
  EXPECT_EQ(seen[0].attrs, std::vector<uint16_t>(c.message.size(), 0x41));  // red, visible
}

INSTANTIATE_TEST_SUITE_P(ChooseFile, ChooserKeyTable, ::testing::ValuesIn(kKeyCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(ChooserKeys, TheListIsInThePanelColourAndTheMarkInWhite) {
  dir_ = "A:\\ECHODATA\\";
  EXPECT_FALSE(chooseKeys({kDown}));
  for (int column = 63; column <= 79; ++column) {
    for (const int row : {4, 6, 7}) {
      EXPECT_EQ(rig().attrAt(row, column), 0x81) << row << ", " << column;  // colour 4
    }
    EXPECT_EQ(rig().attrAt(5, column), 0xE5) << column;  // white, reverse
  }
  for (int column = 1; column <= 54; ++column) {
    EXPECT_EQ(rig().attrAt(20, column), 0xE1) << column;
  }
}

// Choosing a file and calling again with the path it gave reopens on its page and row.
TEST_F(ChooserKeys, ReopensOnThePageAndRowOfTheLastChoice) {
  dir_ = "A:\\MANY\\";
  ASSERT_TRUE(chooseKeys({ui::testing::key(scan::kRollUp), kDown, kDown, kReturn}));
  EXPECT_EQ(status_, 3);
  EXPECT_EQ(text(path_), padded("A:\\MANY\\F1007.IMG", 50));
  EXPECT_FALSE(chooseKeys({}));
  EXPECT_EQ(listRow(4), "F1005   ");
  EXPECT_EQ(markedRow(), 6);
  EXPECT_EQ(field(), padded("A:\\MANY\\F1007.IMG", 40));
}

// The row kept from the last call lies beyond the list, which has since lost entries: the mark
// stops on the last entry.
TEST_F(ChooserKeys, ARememberedRowBeyondAShorterListMarksItsLastEntry) {
  dir_ = "A:\\MANY\\";
  ASSERT_TRUE(chooseKeys(keys({std::vector<KeyGroup>(9, kDown), {kReturn}})));
  EXPECT_EQ(status_, 10);
  for (int i = 4; i < 30; ++i) {
    fs::remove(root_ / "MANY" / ("F" + std::to_string(1000 + i) + ".IMG"));
  }
  EXPECT_FALSE(chooseKeys({}));
  EXPECT_EQ(listRow(8), "F1003   ");
  EXPECT_EQ(markedRow(), 8);
  EXPECT_EQ(field(), padded("A:\\MANY\\F1003.IMG", 40));
}

// A chosen path of exactly the 40 bytes the chooser remembers still reopens where it was.
TEST_F(ChooserKeys, AFortyBytePathKeepsItsPosition) {
  const std::string directory = "A:\\DIRAAAAA\\DIRBBBBB\\DIRCCCCC\\X\\";
  file("DIRAAAAA/DIRBBBBB/DIRCCCCC/X/AAA.IMG");
  file("DIRAAAAA/DIRBBBBB/DIRCCCCC/X/FILE.IMG");
  dir_ = fixed<50>(directory);
  ASSERT_TRUE(chooseKeys({kDown, kDown, kReturn}));
  ASSERT_EQ(text(path_), padded(directory + "FILE.IMG", 50));
  ASSERT_EQ((directory + "FILE.IMG").size(), 40u);
  EXPECT_FALSE(chooseKeys({}));
  EXPECT_EQ(markedRow(), 6);
  EXPECT_EQ(field(), directory + "FILE.IMG");
}

}  // namespace
}  // namespace yomitas::filechooser
