// What a folder or file named on the command line opens: the folder laid over the program's data
// directory, the keys that choose a file there (typed when the name field takes its path, else
// walked to in the chooser's list), the lines written at start, and the places refused.
#include "host/opening/opening.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

// An ofstream does not create directories. Without the parents it would fail silently, and a test
// would go on with the file missing.
void writeFile(const fs::path& at) {
  fs::create_directories(at.parent_path());
  std::ofstream(at) << "x";
}

// Maps drive A and no other, so a program on C: has no drive here. A test that wants B as well
// adds it to the settings itself.
platform::MachineSettings driveA(const fs::path& directory) {
  platform::MachineSettings settings;
  settings.drives = {platform::DriveMapping{'A', directory}};
  return settings;
}

// The keys as a key script would spell them.
std::string spelled(const std::vector<FeedStep>& keys) {
  // Each step ends in a space, the last one too, so an expected string such as "RETURN DOWN RETURN
  // " has to end in one. A key other than these three becomes "? ", which no expected string
  // holds, so it fails the comparison.
  std::string text;
  for (const FeedStep& step : keys) {
    if (const auto* key = std::get_if<FeedKey>(&step)) {
      text += key->scan == platform::scan::kReturn ? "RETURN "
              : key->scan == platform::scan::kHome ? "HOME "
              : key->scan == platform::scan::kDown ? "DOWN "
                                                   : "? ";
    } else {
      // A step that is not a key must be text: std::get throws on a variant that holds anything
      // else.
      const auto& bytes = std::get<FeedText>(step).bytes;
      text += "\"" + std::string(bytes.begin(), bytes.end()) + "\" ";
    }
  }
  return text;
}

TEST(Opening, FolderIsLaidOverTheDataDirectoryTheProgramDerives) {
  const testing::TestFolder folder;
  // TOOLS has to be on the drive for the second case, because a program whose directory is not
  // there is refused.
  fs::create_directories(folder / "drive" / "TOOLS");
  writeFile(folder / "mine" / "ct01.img");
  struct Case {
    std::string program;
    char letter;
    std::vector<std::string> at;
  };
  // The mount point is the program's directory split into its parts, with ECHODATA at the end:
  // A:\TOOLS\VIEW.EXE gives TOOLS, ECHODATA. A program named without a drive counts as being on A.
  const std::vector<Case> cases = {
      {"A:\\YOMITAS.EXE", 'A', {"ECHODATA"}},
      {"A:\\TOOLS\\VIEW.EXE", 'A', {"TOOLS", "ECHODATA"}},
      {"B:\\VIEW.EXE", 'B', {"ECHODATA"}},
      {"VIEW.EXE", 'A', {"ECHODATA"}},
  };
  for (const Case& c : cases) {
    platform::MachineSettings settings = driveA(folder / "drive");
    // Both letters map to one directory, so only the mount's letter tells which drive the
    // program's path chose.
    settings.drives.push_back({'B', folder / "drive"});
    std::ostringstream err;
    const Opening opening = prepareOpening(settings, c.program, folder / "mine", err);
    // ASSERT, not EXPECT: the lines below index the first mount, which would be out of range if
    // there were none.
    ASSERT_EQ(opening.machine.mounts.size(), 1u) << c.program;
    EXPECT_EQ(opening.machine.mounts[0].letter, c.letter) << c.program;
    EXPECT_EQ(opening.machine.mounts[0].at, c.at) << c.program;
    EXPECT_EQ(opening.machine.mounts[0].directory, folder / "mine") << c.program;
    EXPECT_EQ(opening.machine.drives.size(), 2u) << "the drives stay as given";
    EXPECT_TRUE(opening.keys.empty()) << "a folder is only shown";
    EXPECT_EQ(err.str(), "") << c.program;
  }
}

TEST(Opening, FileIsChosenByTypingItsPathOrWalkingToItsRow) {
  const testing::TestFolder folder;
  fs::create_directories(folder / "drive");
  // The names are written out of order and in mixed case, so the rows expected below come from the
  // chooser's sorting. notes.txt is no .IMG and takes no row, but its path can still be typed.
  for (const char* name : {"b.img", "a.img", "ｶﾅ.IMG", "Long Name.img", "notes.txt"}) {
    writeFile(folder / "mine" / name);
  }
  fs::create_directories(folder / "mine" / "OLD");
  struct Case {
    std::string name;
    std::string program;
    std::string keys;
  };
  // A walk starts on "..", row 0, with the folder OLD at row 1, so a.img at row 2 takes two DOWNs.
  // The long name's alias is at row 4 and the kana name at row 5. Each walk or typed path stands
  // between two RETURNs.
  const std::vector<Case> cases = {
      {"b.img", "A:\\YOMITAS.EXE", "RETURN HOME \"A:\\ECHODATA\\B.IMG\" RETURN "},
      {"notes.txt", "A:\\YOMITAS.EXE", "RETURN HOME \"A:\\ECHODATA\\NOTES.TXT\" RETURN "},
      // "..", OLD, A, B, then the kana name and the alias: sorted by their bytes.
      {"ｶﾅ.IMG", "A:\\YOMITAS.EXE", "RETURN DOWN DOWN DOWN DOWN DOWN RETURN "},
      {"Long Name.img", "A:\\YOMITAS.EXE", "RETURN DOWN DOWN DOWN DOWN RETURN "},
      // A path longer than the name field's 40 bytes is walked to as well.
      {"a.img", "A:\\TOOLS\\DEEPER\\STILL\\MORE\\V.EXE", "RETURN DOWN DOWN RETURN "},
  };
  // With this program the path to type is A:\TOOLS\DEEPER\STILL\MORE\ECHODATA\A.IMG, 41 bytes and
  // so one more than the field takes. Only the directories are made; V.EXE itself need not exist.
  fs::create_directories(folder / "drive" / "TOOLS" / "DEEPER" / "STILL" / "MORE");
  for (const Case& c : cases) {
    std::ostringstream err;
    const Opening opening =
        prepareOpening(driveA(folder / "drive"), c.program, folder / "mine" / c.name, err);
    EXPECT_EQ(spelled(opening.keys), c.keys) << c.name;
    ASSERT_EQ(opening.machine.mounts.size(), 1u);
    // What is mounted is the folder around the file, not the file, so its neighbours are in the
    // list and count as rows of a walk.
    EXPECT_EQ(opening.machine.mounts[0].directory, folder / "mine") << "the file's folder";
  }
}

TEST(Opening, StartLinesSayWhenTheDataDirectoryIsMissingOrTooFull) {
  const testing::TestFolder folder;
  fs::create_directories(folder / "bare");
  writeFile(folder / "full" / "ECHODATA" / "X.IMG");
  // F0.IMG to F299.IMG are 300 images; with ".." they make the 301 entries the expected line
  // names.
  for (int k = 0; k < 300; ++k) {
    writeFile(folder / "many" / ("F" + std::to_string(k) + ".IMG"));
  }
  // Not an image, so it must not be counted: the total would be 302 if it were.
  writeFile(folder / "many" / "notes.txt");
  struct Case {
    std::string name;
    fs::path drive;
    std::optional<fs::path> open;
    std::string line;  // empty when nothing is said
  };
  const std::vector<Case> cases = {
      {"no data directory on the drive", folder / "bare", std::nullopt,
       "yomitas: the program's data directory A:\\ECHODATA\\ (\\ECHODATA\\ below its directory, "
       "--program) does not exist, so the chooser starts in the drive list; to open a folder of "
       "images directly: yomitas FOLDER\n"},
      {"a data directory on the drive", folder / "full", std::nullopt, ""},
      {"300 images and the parent", folder / "bare", folder / "many",
       "yomitas: A:\\ECHODATA\\ (" + (folder / "many").string() +
           ") holds 301 entries the chooser lists (\"..\", folders and .IMG files); it shows "
           "the first 300\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    // The returned opening is dropped on purpose, since this test looks only at what was written
    // to the stream.
    prepareOpening(driveA(c.drive), "A:\\YOMITAS.EXE", c.open, err);
    EXPECT_EQ(err.str(), c.line) << c.name;
  }
  // Now 299 images and ".." make exactly 300, the largest number that is listed in full, so
  // nothing may be said.
  fs::remove(folder / "many" / "F0.IMG");
  std::ostringstream err;
  prepareOpening(driveA(folder / "bare"), "A:\\YOMITAS.EXE", folder / "many", err);
  EXPECT_EQ(err.str(), "") << "300 entries with the parent fit";
}

TEST(Opening, PlacesTheProgramCannotBeShownAreRefused) {
  const testing::TestFolder folder;
  fs::create_directories(folder / "drive");
  writeFile(folder / "mine" / "CT01.IMG");
  writeFile(folder / "elsewhere" / "CT01.IMG");
  // A relative link target is resolved from the link's own folder, so this leads from mine to
  // elsewhere. The target exists, so the refusal is not for a missing file.
  fs::create_symlink("../elsewhere/CT01.IMG", folder / "mine" / "out.img");
  writeFile(folder / "mine" / "ｶﾅ.IMG");
  // Folders are listed ahead of files, so ".." and these 300 fill the list before any image gets a
  // row. The kana name can then be neither typed nor walked to.
  for (int k = 0; k < 300; ++k) {
    fs::create_directories(folder / "mine" / ("D" + std::to_string(k)));
  }
  for (const char* name : {"ｶﾅ.IMG", "ｶﾅ.dat", "long name one.dat", "long name two.img"}) {
    writeFile(folder / "few" / name);
  }
  struct Case {
    std::string name;
    std::string program;
    fs::path open;
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {"an unmapped drive", "C:\\VIEW.EXE", folder / "mine",
       "data directory C:\\ECHODATA\\: drive C: is not mapped"},
      {"a base directory not on the drive", "A:\\NONE\\VIEW.EXE", folder / "mine",
       "data directory A:\\NONE\\ECHODATA\\: the directory above it is not on drive A:"},
      {"a link out of its folder", "A:\\YOMITAS.EXE", folder / "mine" / "out.img",
       "out.img: the program does not see it in its folder"},
      {"a file past the first 300 entries", "A:\\YOMITAS.EXE", folder / "mine" / "ｶﾅ.IMG",
       "ｶﾅ.IMG: its DOS name ｶﾅ.IMG cannot be typed into the file chooser, which does not list "
       "it among the first 300 entries"},
      // Beside a .IMG of the same base name, which its row would show: a file of another
      // extension that cannot be typed is not listed, as the batch commands find.
      {"a kana name that is no .IMG", "A:\\YOMITAS.EXE", folder / "few" / "ｶﾅ.dat",
       "its DOS name ｶﾅ.DAT cannot be typed"},
      {"a long name that is no .IMG", "A:\\YOMITAS.EXE", folder / "few" / "long name one.dat",
       "its DOS name LONGNA~1.DAT cannot be typed"},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    try {
      prepareOpening(driveA(folder / "drive"), c.program, c.open, err);
      // Reached only when nothing was thrown. ADD_FAILURE does not leave the test, so the cases
      // after this one still run.
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const OpeningError& error) {
      // Only a part is compared, which leaves the rest of the message, such as a temporary
      // folder's path, out of the test.
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos)
          << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace yomitas::host
