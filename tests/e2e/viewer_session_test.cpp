// The whole viewer end to end: the real System on a drive built in a temporary directory, driven
// by key scripts through the headless runner; each SNAP keeps the text screen, the displayed
// colour indices and the viewer's state, which the tests check.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/screen/dumps.h"
#include "host/support/shift_jis.h"
#include "platform/machine.h"
#include "viewer/display_lut.h"
#include "viewer/system.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;

// Colour sits in the same attribute word from bit 5 up: 0xC1 is colour 6 (0xC1 >> 5) with this bit
// clear.
constexpr uint16_t kReverseBit = 0x04;

struct Snapshot {
  std::vector<std::string> rows;  // UTF-8, one per text row, 80 cells each
  std::vector<uint16_t> chars;
  std::vector<uint16_t> attrs;
  std::vector<uint8_t> indices;  // the display page, 640 x 400, top row first
  viewer::ViewerState state;
  int32_t scale = 0;
  std::size_t beeps = 0;
  uint64_t printed = 0;  // bytes sent to the printer
  std::vector<int> beep_ms;
  std::optional<platform::BeepRecord> sounding;
  int64_t clock_ms = 0;

  // Row and column counted from 1.
  uint8_t code(int row, int column) const {
    // Keeps only the low byte of the character word. Cell (20, 62) is index 19 * 80 + 61 = 1581;
    // an index outside the 2000 cells throws from at().
    return static_cast<uint8_t>(chars.at(static_cast<std::size_t>((row - 1) * 80 + column - 1)));
  }
  uint16_t attr(int row, int column) const {
    return attrs.at(static_cast<std::size_t>((row - 1) * 80 + column - 1));
  }
  bool reversed(int row, int column) const { return (attr(row, column) & kReverseBit) != 0; }
  int colour(int row, int column) const { return attr(row, column) >> 5; }
  const std::string& row(int r) const { return rows.at(static_cast<std::size_t>(r - 1)); }
  // The one-byte characters of n cells from (row, column): what a list or the field holds.
  std::string cells(int row, int column, int n) const {
    // Cells are addressed linearly, so a run that passes column 80 goes on into the next row.
    std::string bytes;
    for (int k = 0; k < n; ++k) {
      bytes += static_cast<char>(code(row, column + k));
    }
    return bytes;
  }
  // The plot's y counts upwards from the bottom row.
  uint8_t pixel(int x, int y) const {
    // Turns the upward y into a top-first row: (141, 326) is row 399 - 326 = 73, index 73 * 640 +
    // 141 = 46861.
    return indices.at(static_cast<std::size_t>((399 - y) * 640 + x));
  }
};

// A 256 x 256 test image whose layout gives mistakes away: neighbours in a row differ by 7 and
// each row starts 3 above the last, modulo 256. With seed 1, image[0] is 1, image[1] is 8 and
// image[256] is 4, so a shifted, mirrored or flipped drawing does not match. Two different seeds
// differ in every byte.
std::vector<uint8_t> pattern(uint8_t seed) {
  std::vector<uint8_t> image(65536);
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] = static_cast<uint8_t>((i * 7 + i / 256 * 3 + seed) & 0xFF);
  }
  return image;
}

// A drive tree of its own for each test.
class Drive {
 public:
  Drive() {
    // mkdtemp replaces the X's in place, so the template must be a writable string; the path it
    // returns points into that string and is copied into root_.
    std::string name = (fs::temp_directory_path() / "yomitas-session-XXXXXX").string();
    root_ = ::mkdtemp(name.data());
  }
  ~Drive() {
    // A destructor must not throw, so errors go into this code and are dropped. The owner's rights
    // on the root are restored first, because removing entries needs write permission on their
    // directory.
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }
  // A copy would share the tree, and whichever object died first would delete it under the other.
  Drive(const Drive&) = delete;
  Drive& operator=(const Drive&) = delete;

  fs::path file(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    const fs::path at = root_ / relative;
    fs::create_directories(at.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the bytes are flushed
    // before the path is returned and before run() records the file's time.
    std::ofstream(at, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return at;
  }
  fs::path directory(const std::string& relative) const {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  const fs::path& root() const { return root_; }

  // Every regular file's bytes and modification time, to show a session changed nothing.
  std::map<std::string, std::pair<std::string, int64_t>> contents() const {
    std::map<std::string, std::pair<std::string, int64_t>> all;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      // Must come before the open below: opening a FIFO for reading would block until a writer
      // appears, and one test puts a FIFO in the tree.
      if (!entry.is_regular_file()) {
        continue;
      }
      std::ifstream in(entry.path(), std::ios::binary);
      std::string bytes{std::istreambuf_iterator<char>(in), {}};
      struct stat info {};
      ::stat(entry.path().c_str(), &info);
      // Seconds and nanoseconds are joined into one count, so a rewrite with identical bytes
      // within the same second can still show.
      all[entry.path().string()] = {
          bytes, static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
    }
    return all;
  }

 private:
  fs::path root_;
};

// A drive A: with the chooser's usual directory: OLD, A.IMG and B.IMG.
class Session : public ::testing::Test {
 protected:
  // With the parent entry this makes four chooser rows: \"..\" on row 4, OLD on 5, A on 6 and B on
  // 7. The DOWN counts in the scripts rely on that order. Tests add further files before calling
  // run().
  Session() {
    drive_.directory("ECHODATA/OLD");
    drive_.file("ECHODATA/B.IMG", pattern(2));
    drive_.file("ECHODATA/A.IMG", pattern(1));
  }

  // Runs the viewer from start-up through the script; true when the program itself ended. The
  // viewer only reads: every file of the drive keeps its bytes and its modification time.
  bool run(const std::string& script, std::vector<platform::DriveMapping> extra = {}) {
    // Taken on each call, so files a test creates beforehand belong to the expected state. Only
    // drive A: is compared, not the extra drives.
    const auto before = drive_.contents();
    platform::VirtualClock clock;
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', drive_.root()}};
    settings.drives.insert(settings.drives.end(), extra.begin(), extra.end());
    // Every run starts on a fresh machine. It is a member, not a local, so that a test can still
    // look at the screen after run() returns.
    machine_ = std::make_unique<platform::Machine>(settings, clock);
    // The runner has to exist before the System does, so its callback captures this pointer by
    // reference and sees the value assigned below, before whole.run() starts.
    const viewer::System* system = nullptr;
    host::HeadlessRunner runner(
        host::parseKeyScript(script), clock,
        [this, &system](const platform::Machine& machine, const std::string& name) {
          snaps_[name] = capture(machine, *system);
        });
    machine_->setHost(&runner);
    bool ended = false;
    {
      // The inner scope destroys the System while the machine and its host are still in place.
      viewer::System whole(*machine_);
      system = &whole;
      // PowerOff leaves ended false, so the result tells a program that returned by itself from
      // one that was switched off in the middle of its work.
      try {
        whole.run();
        ended = true;
      } catch (const platform::PowerOff&) {
      }
      final_ = capture(*machine_, whole);
    }
    // The runner is a local and the machine outlives it, so the host pointer is cleared before it
    // would dangle.
    machine_->setHost(nullptr);
    EXPECT_EQ(drive_.contents(), before) << "a session changed the drive";
    return ended;
  }

  Snapshot capture(const platform::Machine& machine, const viewer::System& system) {
    Snapshot s;
    s.clock_ms = machine.clock().nowMs();
    const std::string text = host::screenText(machine, converter_);
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      s.rows.push_back(text.substr(at, end - at));
    }
    for (int cell = 0; cell < 80 * 25; ++cell) {
      s.chars.push_back(machine.textVram().charWord(cell));
      s.attrs.push_back(machine.textVram().attrWord(cell));
    }
    const std::vector<uint8_t> pgm = host::indexPgm(machine);
    s.indices.assign(pgm.end() - 640 * 400, pgm.end());
    s.state = system.viewer().state();
    s.scale = system.viewer().colourScales().counter();
    for (const auto& beep : machine.buzzer().beeps()) {
      s.beep_ms.push_back(static_cast<int>(beep.ms));
    }
    s.beeps = s.beep_ms.size();
    s.sounding = machine.buzzer().soundingBeep();
    s.printed = machine.printer().bytesSent();
    return s;
  }

  // A name whose SNAP was never reached throws from at(), so the test fails instead of checking an
  // empty snapshot.
  const Snapshot& snap(const std::string& name) const { return snaps_.at(name); }

  // The menu's bar: on which of the four rows 3..6 the reverse video stands.
  static int barRow(const Snapshot& s) {
    // Returns 0 when no row is reversed and -1 when more than one is: with rows 3 and 5 reversed,
    // found goes 0, 3, -1. A comparison with a row number therefore also proves that the bar
    // stands there alone. Only column 63 is examined.
    int found = 0;
    for (int row = 3; row <= 6; ++row) {
      if (s.reversed(row, 63)) {
        found = found == 0 ? row : -1;
      }
    }
    return found;
  }

  // The picture equals the lookup table of the window applied to the image.
  static void expectPicture(const Snapshot& s, const std::vector<uint8_t>& image, int32_t level,
                            int32_t width) {
    // Image row 0 is drawn at the top, y = 326, and row 255 at y = 71; columns run from x = 141 to
    // 396. The expected table is built by the viewer's own function, so this checks the drawing
    // and the window used, not the table itself.
    viewer::DisplayLut lut{};
    viewer::BuildDisplayLut(level, width, 16, lut);
    for (int j = 0; j < 256; ++j) {
      for (int i = 0; i < 256; ++i) {
        // ASSERT leaves only this helper: the first wrong pixel is reported once and the calling
        // test goes on.
        ASSERT_EQ(s.pixel(141 + i, 326 - j), lut[image[static_cast<std::size_t>(j * 256 + i)]])
            << "image row " << j << " column " << i;
      }
    }
  }

  // Scans the same 256 x 256 rectangle that expectPicture() checks, looking for any index other
  // than 0.
  static bool pictureEmpty(const Snapshot& s) {
    for (int y = 71; y <= 326; ++y) {
      for (int x = 141; x <= 396; ++x) {
        if (s.pixel(x, y) != 0) {
          return false;
        }
      }
    }
    return true;
  }

  // Declared before machine_, so it is destroyed after it: the directory is still there while the
  // machine goes.
  Drive drive_;
  host::ShiftJisConverter converter_;
  std::unique_ptr<platform::Machine> machine_;
  std::map<std::string, Snapshot> snaps_;
  Snapshot final_;
};

TEST_F(Session, ColourCommandWalksTheScalesWithTheMenuStayingOnItsItem) {
  run("DOWN RETURN SNAP s1 RETURN SNAP s2 RETURN SNAP s3 RETURN SNAP s4 RETURN SNAP s5");
  // One DOWN selects item 2 on row 4, and each RETURN then steps the scale without another DOWN.
  // The fifth wraps from 5 to 1.
  const int want[] = {2, 3, 4, 5, 1};
  for (int k = 0; k < 5; ++k) {
    const Snapshot& s = snap("s" + std::to_string(k + 1));
    EXPECT_EQ(s.scale, want[k]) << k;
    EXPECT_EQ(barRow(s), 4) << k;
    EXPECT_EQ(s.colour(4, 63), 7) << k;
  }
}

TEST_F(Session, EndQuestionShowsSideArrowsAndNoBringsTheMenuBack) {
  // ESC asks the question, RIGHT moves from YES to NO and RETURN answers. Three DOWNs then lead
  // from item 1 to item 4 on row 6, where RETURN asks again; after that NO the bar must stay on
  // row 6.
  const bool ended =
      run("SNAP menu ESC SNAP asked RIGHT RETURN SNAP back "
          "DOWN DOWN DOWN RETURN RIGHT RETURN SNAP item4");
  EXPECT_FALSE(ended);
  // Columns 62 and 66 are the cells inside the guide's two bracket pairs; the menu and the
  // question differ in these arrow codes.
  EXPECT_EQ(snap("menu").code(20, 62), 0x1E);
  EXPECT_EQ(snap("menu").code(20, 66), 0x1F);
  EXPECT_EQ(barRow(snap("menu")), 3);
  const Snapshot& asked = snap("asked");
  EXPECT_EQ(asked.code(20, 62), 0x1D);
  EXPECT_EQ(asked.code(20, 66), 0x1C);
  EXPECT_NE(asked.row(20).find("[YES/NO]"), std::string::npos) << asked.row(20);
  const Snapshot& back = snap("back");
  EXPECT_EQ(back.code(20, 62), 0x1E);
  EXPECT_EQ(back.code(20, 66), 0x1F);
  EXPECT_EQ(barRow(back), 3) << "the selection held ESC, which falls back to item 1";
  EXPECT_EQ(barRow(snap("item4")), 6);
}

TEST_F(Session, YesEndsTheProgramAndGivesTheScreenBack) {
  // YES is marked when the question opens, so RETURN alone accepts it.
  EXPECT_TRUE(run("ESC RETURN"));
  EXPECT_EQ(machine_->textVram().lineCount(), 25);
}

TEST_F(Session, HelpOpensTheChooserOnTheDataDirectory) {
  run("HELP SNAP chooser");
  const Snapshot& s = snap("chooser");
  EXPECT_NE(s.row(3).find("表示ﾌｧｲﾙ数[   4]"), std::string::npos) << s.row(3);
  // The name takes the first nine of the 17 cells, which puts <DIR> at column 72. Directories come
  // before files, and A before B although B.IMG was created first.
  EXPECT_EQ(s.cells(4, 63, 17), "..       <DIR>   ") << s.row(4);
  EXPECT_EQ(s.cells(5, 63, 17), "OLD      <DIR>   ");
  EXPECT_EQ(s.cells(6, 63, 8), "A       ");
  EXPECT_EQ(s.cells(7, 63, 8), "B       ");
  EXPECT_EQ(s.cells(6, 71, 1), " ");
  EXPECT_TRUE(s.reversed(4, 63));
  EXPECT_NE(s.row(20).find("ﾃﾞｰﾀ･ﾌｧｲﾙ名 ["), std::string::npos) << s.row(20);
  // The name field shows the directory followed by the highlighted entry, here \"..\".
  EXPECT_EQ(s.cells(20, 14, 14), "A:\\ECHODATA\\..");
}

TEST_F(Session, ChoosingAnImageDrawsItThroughTheWindowAndTheChooserReopensThere) {
  // Two DOWNs go from \"..\" over OLD to A.IMG on row 6.
  run("RETURN DOWN DOWN RETURN SNAP shown RETURN SNAP again");
  const Snapshot& shown = snap("shown");
  // Level 128 and width 256 are the window in force when the script has set none.
  expectPicture(shown, pattern(1), 128, 256);
  EXPECT_EQ(shown.state.imageLoaded, 1);
  EXPECT_EQ(std::string(shown.state.fileName.view().begin(), shown.state.fileName.view().end()),
            "A.IMG        ");
  EXPECT_EQ(barRow(shown), 3) << "the read status 0 puts the menu back on item 1";
  EXPECT_NE(shown.row(1).find("A.IMG"), std::string::npos) << shown.row(1);
  const Snapshot& again = snap("again");
  EXPECT_TRUE(again.reversed(6, 63)) << "the row of the last choice is highlighted again";
  EXPECT_FALSE(again.reversed(4, 63));
}

// The title lines over the empty picture go when the first picture is drawn, and stay gone.
TEST_F(Session, TheTitleLinesGoWhenTheFirstImageIsDrawn) {
  // The last three DOWNs must reach B.IMG in the reopened chooser too, as the check against
  // pattern(2) shows.
  run("SNAP start RETURN DOWN DOWN RETURN SNAP shown RETURN DOWN DOWN DOWN RETURN SNAP second");
  for (const int row : {5, 6, 18}) {
    EXPECT_NE(snap("start").cells(row, 22, 26), std::string(26, ' ')) << row;
    EXPECT_EQ(snap("shown").cells(row, 22, 26), std::string(26, ' ')) << row;
    EXPECT_EQ(snap("second").cells(row, 22, 26), std::string(26, ' ')) << row;
  }
  expectPicture(snap("second"), pattern(2), 128, 256);
}

// ESC in the chooser leaves the screen as the menu had it: list, frame and name field gone.
TEST_F(Session, EscInTheChooserGivesTheMenusScreenBack) {
  run("SNAP menu RETURN SNAP chooser ESC SNAP back");
  // Proves that the chooser did change the screen; without it the equalities below would also hold
  // if RETURN had done nothing.
  EXPECT_NE(snap("chooser").cells(7, 63, 8), snap("menu").cells(7, 63, 8));
  const Snapshot& back = snap("back");
  EXPECT_EQ(back.chars, snap("menu").chars);
  EXPECT_EQ(back.attrs, snap("menu").attrs);
  EXPECT_EQ(back.indices, snap("menu").indices);
}

// The key guide on row 20 is yellow (colour 6) in the menu, in the dialog and at the end
// question, its arrows too.
TEST_F(Session, TheKeyGuideIsInColourSix) {
  // The first ESC leaves the dialog for the menu, the second brings up the end question.
  run("SNAP menu DOWN DOWN RETURN SNAP dialog ESC ESC SNAP asked");
  for (const char* name : {"menu", "dialog", "asked"}) {
    const Snapshot& s = snap(name);
    // Columns 62 and 66 are left out because their arrows differ between the menu and the
    // question.
    EXPECT_EQ(s.cells(20, 61, 1) + s.cells(20, 63, 3) + s.cells(20, 67, 13), "[],[],[RET],[ESC]")
        << name;
    for (int column = 61; column <= 79; ++column) {
      EXPECT_EQ(s.attr(20, column), 0xC1) << name << " column " << column;
    }
  }
}

TEST_F(Session, AWindowSetBeforeAnyImageIsTheOneTheFirstImageIsDrawnThrough) {
  // After RETURN opens the dialog, one RETURN takes the level, one the width and the last presses
  // the button. The bar is then on row 5, so two UPs are needed to reach the chooser's item.
  run("DOWN DOWN RETURN HOME \"60\" RETURN HOME \"100\" RETURN RETURN SNAP set "
      "UP UP RETURN DOWN DOWN DOWN RETURN SNAP shown");
  const Snapshot& set = snap("set");
  EXPECT_EQ(set.state.level, 60);
  EXPECT_EQ(set.state.width, 100);
  EXPECT_TRUE(pictureEmpty(set));
  EXPECT_EQ(barRow(set), 5);
  expectPicture(snap("shown"), pattern(2), 60, 100);
}

TEST_F(Session, DialogReturnsLeaveTheWindowAndAnEscapedValueWaitsForTheNextStart) {
  // Three RETURNs inside the dialog pass level, width and button unchanged. In the second visit
  // the width becomes 200, but ESC leaves from the button, so the picture keeps width 256. The
  // third visit presses the button and only then redraws with 200.
  run("RETURN DOWN DOWN RETURN "  // A.IMG on screen
      "DOWN DOWN RETURN RETURN RETURN RETURN SNAP same "
      "RETURN RETURN HOME \"200\" RETURN ESC SNAP escaped "
      "RETURN RETURN RETURN RETURN SNAP started");
  const Snapshot& same = snap("same");
  EXPECT_EQ(same.state.level, 128);
  EXPECT_EQ(same.state.width, 256);
  expectPicture(same, pattern(1), 128, 256);
  const Snapshot& escaped = snap("escaped");
  EXPECT_EQ(escaped.state.width, 200);
  expectPicture(escaped, pattern(1), 128, 256);
  expectPicture(snap("started"), pattern(1), 128, 200);
}

TEST_F(Session, DialogItemsCycleAndTheButtonTakesOnlyItsKeys) {
  // The level is on row 15 and the button on row 17. UP from the level wraps to the button and
  // DOWN from there wraps back.
  run("DOWN DOWN RETURN UP SNAP button \"x\" SNAP letter DOWN SNAP level UP SNAP back "
      "COPY WAIT 1000 SNAP copied RETURN SNAP started");
  const Snapshot& button = snap("button");
  EXPECT_TRUE(button.reversed(17, 63)) << "UP on the level goes to the button";
  EXPECT_FALSE(button.reversed(15, 63));
  EXPECT_EQ(snap("letter").cells(15, 63, 17), button.cells(15, 63, 17));
  EXPECT_TRUE(snap("letter").reversed(17, 63)) << "a letter leaves the button marked";
  EXPECT_TRUE(snap("level").reversed(15, 63)) << "DOWN on the button wraps to the level";
  EXPECT_FALSE(snap("level").reversed(17, 63));
  // Nothing has been printed up to here, so the count in the next check comes from COPY alone.
  EXPECT_EQ(snap("back").printed, 0u);
  EXPECT_EQ(snap("copied").printed, 52414u) << "COPY on the button prints the screen";
  EXPECT_TRUE(snap("copied").reversed(17, 63));
  EXPECT_EQ(snap("started").state.dialogStatus, 0x1C00);
}

TEST_F(Session, ChooserWalksUpIntoSubdirectoriesAndToTheDrives) {
  drive_.file("ECHODATA/OLD/C.IMG", pattern(3));
  drive_.file("ROOT.IMG", pattern(4));
  const Drive c;
  // RETURN on \"..\" goes up to the root. There RETURN enters ECHODATA, the first entry, and DOWN
  // RETURN enters OLD.
  run("RETURN RETURN SNAP root RETURN DOWN RETURN SNAP old ESC RETURN HOME RETURN SNAP drives",
      {platform::DriveMapping{'C', c.root()}});
  const Snapshot& root = snap("root");
  // A root has no \"..\" entry, so only ECHODATA and ROOT.IMG are counted.
  EXPECT_NE(root.row(3).find("[   2]"), std::string::npos) << root.row(3);
  EXPECT_EQ(root.cells(4, 63, 8), "ECHODATA");
  EXPECT_EQ(root.cells(5, 63, 8), "ROOT    ");
  EXPECT_EQ(root.cells(20, 14, 13), "A:\\ECHODATA\\ ");
  const Snapshot& old = snap("old");
  EXPECT_EQ(old.cells(4, 63, 8), "..      ");
  EXPECT_EQ(old.cells(5, 63, 8), "C       ");
  EXPECT_EQ(old.cells(20, 14, 18), "A:\\ECHODATA\\OLD\\..");
  const Snapshot& drives = snap("drives");
  EXPECT_NE(drives.row(3).find("接続ﾄﾞﾗｲﾌﾞ数[  2]"), std::string::npos) << drives.row(3);
  EXPECT_EQ(drives.cells(4, 63, 3), "A:\\");
  EXPECT_EQ(drives.cells(5, 63, 3), "C:\\") << "drives that exist, in letter order";
  EXPECT_TRUE(drives.reversed(4, 63)) << "the current drive";
}

TEST_F(Session, ATypedDriveAndNameIsMendedAndOpened) {
  const Drive b;
  b.file("X.IMG", pattern(5));
  run("RETURN HOME \"b:x.img\" RETURN SNAP shown", {platform::DriveMapping{'B', b.root()}});
  const Snapshot& shown = snap("shown");
  // The typed b:x.img is raised to capitals and gets the missing backslash. The ninth character
  // checks that a blank follows the eight of the name.
  EXPECT_EQ(std::string(shown.state.pathBuf.view().begin(), shown.state.pathBuf.view().begin() + 9),
            "B:\\X.IMG ");
  expectPicture(shown, pattern(5), 128, 256);
}

TEST_F(Session, ThreeHundredOfFourHundredEntriesAreListed) {
  // Numbering from 1000 keeps every name at five characters, F1000 to F1399. With \"..\" the
  // directory has 401 entries, and the list stops at 300.
  for (int i = 0; i < 400; ++i) {
    drive_.file("MANY/F" + std::to_string(1000 + i) + ".IMG", {1});
  }
  // Four backslashes in the source are two in the script, which stand for one in the typed path.
  run("RETURN HOME \"A:\\\\MANY\\\\\" RETURN SNAP many");
  const Snapshot& s = snap("many");
  EXPECT_NE(s.row(3).find("[ 300]"), std::string::npos) << s.row(3);
  EXPECT_EQ(s.cells(4, 63, 8), "..      ");
}

// The messages on row 20 as a user sees them: each stands in red, from the panel's left column,
// for the whole 1.5 seconds of its beep, and is gone once the beep ends; the row is white again.
TEST_F(Session, MessagesStandOnRow20InRedForTheirBeepAndThenGo) {
  drive_.file("ECHODATA/SHORT.IMG", std::vector<uint8_t>(1000, 9));
  struct Case {
    const char* name;
    const char* keys;     // up to the key that brings the message
    const char* message;  // as row 20 shows it
    // Full-width characters take two cells and half-width ones take one: the first message is 4 +
    // 3 + 4 + 3 = 14 without its blank, and the last is 8 * 2 = 16.
    int red_cells;        // the cells it covers but its blanks
  };
  const Case cases[] = {
      {"a file too short to be an image", "RETURN HOME \"A:\\\\ECHODATA\\\\SHORT.IMG\" RETURN",
       "読込ｴﾗｰ ｺｰﾄﾞ=13", 14},
      {"a name with too long an extension", "RETURN HOME \"A:\\\\ECHODATA\\\\A.IMGG\" RETURN",
       "ファイル名無効", 14},
      {"a file that is not there", "RETURN HOME \"A:\\\\ECHODATA\\\\NONE.IMG\" RETURN",
       "該当ファイル無し", 16},
  };
  for (const Case& c : cases) {
    // Brackets the end of the beep to the millisecond: the message must still stand after 1499 ms
    // and be gone after 1500. Each case's run overwrites the three snapshots of the one before.
    run(std::string(c.keys) + " SNAP shown WAIT 1499 SNAP late WAIT 1 SNAP gone");
    const Snapshot& shown = snap("shown");
    const Snapshot& late = snap("late");
    const Snapshot& gone = snap("gone");
    for (const Snapshot* s : {&shown, &late}) {
      EXPECT_NE(s->row(20).find(c.message), std::string::npos) << c.name << ": " << s->row(20);
      int red = 0;
      for (int column = 1; column <= 80; ++column) {
        red += s->colour(20, column) == 2 && s->code(20, column) != ' ' ? 1 : 0;
      }
      EXPECT_EQ(red, c.red_cells) << c.name << ": the message's cells in red";
    }
    EXPECT_EQ(late.clock_ms - shown.clock_ms, 1499) << c.name;
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(gone.beep_ms.empty()) << c.name;
    EXPECT_EQ(gone.beep_ms.back(), 1500) << c.name;
    EXPECT_EQ(gone.row(20).find(c.message), std::string::npos) << c.name << ": " << gone.row(20);
    // Checks every cell, blanks included, so that no red attribute is left behind under a space.
    for (int column = 1; column <= 80; ++column) {
      EXPECT_NE(gone.colour(20, column), 2) << c.name << ": column " << column;
    }
  }
}

// A SNAP after WAITs is taken at the moment they add up to, through the timed waits that end
// before it and inside one that is going on then, with a beep still sounding listed as far as it
// has sounded: two blanks typed in the chooser's field beep 300 ms each before the "A" is shown.
TEST_F(Session, ASnapShowsTheScreenAtItsMoment) {
  struct Case {
    const char* wait;
    int64_t clock_ms;
    const char* field;  // what row 20's field holds after its drive and folder
    std::size_t beeps;  // the beeps that have stopped
    std::optional<platform::BeepRecord> sounding;
  };
  const Case cases[] = {
      {"WAIT 150", 150, "..  ", 0, platform::BeepRecord{0, 150}},
      {"WAIT 450", 450, "..  ", 1, platform::BeepRecord{300, 150}},
      {"WAIT 200 WAIT 400", 600, "..A ", 2, std::nullopt},
      {"WAIT 1000", 1000, "..A ", 2, std::nullopt},
  };
  for (const Case& c : cases) {
    run(std::string("RETURN \"  A\" ") + c.wait + " SNAP s");
    const Snapshot& s = snap("s");
    EXPECT_EQ(s.clock_ms, c.clock_ms) << c.wait;
    EXPECT_NE(s.row(20).find(std::string("ECHODATA¥") + c.field), std::string::npos)
        << c.wait << ": " << s.row(20);
    EXPECT_EQ(s.beeps, c.beeps) << c.wait;
    EXPECT_EQ(s.sounding, c.sounding) << c.wait;
  }
  // A hard copy's timed wait ends within the WAIT, which goes on to its own end; by then the
  // printer has had the whole page.
  run("COPY WAIT 5000 SNAP c");
  EXPECT_EQ(snap("c").clock_ms, 5000);
  EXPECT_GT(snap("c").printed, 0u);
  EXPECT_EQ(snap("c").printed, final_.printed);
}

// Files the viewer cannot read are reported, not drawn: the picture, its maximum line and its
// name stay, and the menu comes back on item 1.
TEST_F(Session, BrokenImagesAreReportedAndThePictureStays) {
  drive_.file("ECHODATA/SHORT.IMG", std::vector<uint8_t>(1000, 9));
  drive_.file("ECHODATA/EMPTY.IMG", {});
  drive_.directory("ECHODATA/X.IMG");
  ::mkfifo((drive_.root() / "ECHODATA/FIFO.IMG").c_str(), 0644);
  // Without write permission the file can still be read, so the viewer must not ask for write
  // access when it opens an image.
  const fs::path ro = drive_.file("ECHODATA/RO.IMG", pattern(6));
  fs::permissions(ro, fs::perms::owner_read | fs::perms::group_read);
  // The short and empty files lead back to the menu, so the next entry starts with RETURN to open
  // the chooser. After the FIFO the chooser is already open, so X.IMG is typed straight in, and
  // ESC then leaves the chooser before RO.IMG.
  run("RETURN HOME \"A:\\\\ECHODATA\\\\A.IMG\" RETURN SNAP a "
      "RETURN HOME \"A:\\\\ECHODATA\\\\SHORT.IMG\" RETURN WAIT 1500 SNAP short "
      "RETURN HOME \"A:\\\\ECHODATA\\\\EMPTY.IMG\" RETURN WAIT 1500 SNAP empty "
      "RETURN HOME \"A:\\\\ECHODATA\\\\FIFO.IMG\" RETURN SNAP fifo "
      "HOME \"A:\\\\ECHODATA\\\\X.IMG\" RETURN SNAP xdir ESC "
      "RETURN HOME \"A:\\\\ECHODATA\\\\RO.IMG\" RETURN SNAP ro");
  const Snapshot& a = snap("a");
  expectPicture(a, pattern(1), 128, 256);
  for (const char* name : {"short", "empty"}) {
    const Snapshot& s = snap(name);
    EXPECT_EQ(s.state.fileName, a.state.fileName) << name;
    EXPECT_EQ(s.state.maxCount, a.state.maxCount) << name;
    EXPECT_EQ(barRow(s), 3) << name;
    EXPECT_EQ(s.row(1), a.row(1)) << name;
    // Compares the whole display page, so nothing drawn around the picture may change either.
    EXPECT_EQ(s.indices, a.indices) << name;
    EXPECT_EQ(s.beep_ms.back(), 1500) << name;
  }
  EXPECT_NE(snap("fifo").row(3).find("表示ﾌｧｲﾙ数"), std::string::npos)
      << "a FIFO cannot be opened: the chooser lists the directory again";
  EXPECT_EQ(snap("fifo").beep_ms.back(), 1500);
  // The counts cover the whole session, so one more means that the directory caused exactly one
  // beep.
  EXPECT_EQ(snap("xdir").beeps, snap("fifo").beeps + 1) << "a directory is no image either";
  EXPECT_NE(snap("xdir").row(3).find("表示ﾌｧｲﾙ数"), std::string::npos);
  expectPicture(snap("ro"), pattern(6), 128, 256);
}

TEST_F(Session, AJapaneseHostNameIsListedInShiftJisAndOpened) {
  drive_.file("ECHODATA/画像.IMG", pattern(7));
  // Four DOWNs pass OLD, A and B: the Japanese name is listed after the ASCII ones.
  run("RETURN DOWN DOWN DOWN DOWN RETURN SNAP shown");
  const Snapshot& shown = snap("shown");
  EXPECT_NE(shown.row(1).find("画像.IMG"), std::string::npos) << shown.row(1);
  expectPicture(shown, pattern(7), 128, 256);
}

}  // namespace
}  // namespace yomitas
