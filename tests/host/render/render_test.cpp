// yomitas render end to end: its screens are the headless runner's dumps of the same sessions
// keyed by hand, byte for byte; a picture is that screen's picture; the hard copy is the page the
// virtual printer prints for COPY; files the viewer cannot read are reported and skipped; the
// outputs replace links instead of writing through them; jobs render alike on any thread count.
#include "host/render/render_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/batch/batch_run.h"
#include "host/headless/headless_front_end.h"
#include "host/render/render_options.h"
#include "host/support/exit_status.h"
#include "support/png_read.h"
#include "support/read_file.h"
#include "support/test_folder.h"
#include "viewer/system.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

using yomitas::testing::readFile;

std::string pattern(int seed, std::size_t size = 65536) {
  std::string image(size, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) {
    image[i] =
        static_cast<char>((i * 7 + i / 256 * (3 + seed) + static_cast<std::size_t>(seed)) & 0xFF);
  }
  return image;
}

class Render : public ::testing::Test {
 protected:
  // A folder of each test's own: CTest runs the tests side by side.
  Render() : folder_("yomitas-render"), root_(folder_.path()) {}

  fs::path file(const std::string& relative, const std::string& bytes) const {
    const fs::path at = root_ / relative;
    fs::create_directories(at.parent_path());
    std::ofstream(at, std::ios::binary) << bytes;
    return at;
  }

  // The session keyed by hand through the headless front end, drive A: showing drive; the dumps
  // of its SNAPs and its printed pages go under hand/.
  void keyByHand(const fs::path& drive, const std::string& script) {
    HeadlessSettings options;
    options.machine.drives = {platform::DriveMapping{'A', drive}};
    options.keys = (root_ / "keys.txt").string();
    options.out_directory = root_ / "hand";
    options.pages_directory = root_ / "hand-pages";
    std::ofstream(options.keys) << script;
    std::ostringstream err;
    const Program program = [](platform::Machine& machine) {
      viewer::System system(machine);
      system.run();
    };
    ASSERT_EQ(runHeadless(options, program, -1, err), 0) << err.str();
  }

  int render(std::vector<std::string> arguments, bool terminal = false) {
    arguments.insert(arguments.begin(), {"render", "--out", (root_ / "out").string()});
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
      argv.push_back(argument.c_str());
    }
    std::ostringstream out;
    err_.str("");
    return renderMain(static_cast<int>(argv.size()), argv.data(), out, err_, terminal);
  }

  yomitas::testing::TestFolder folder_;
  fs::path root_;
  std::ostringstream err_;
};

TEST_F(Render, TheScreenIsTheDumpOfTheSameSessionKeyedByHand) {
  file("data/CT01.IMG", pattern(1));
  // The default window and scale: the image chosen at once, with no dialog.
  keyByHand(root_ / "data", "RETURN HOME \"A:\\\\CT01.IMG\" RETURN SNAP plain");
  // Window 60/100 and scale 3, keyed in another order: the colour command first.
  keyByHand(root_ / "data",
            "DOWN RETURN RETURN DOWN RETURN HOME \"60\" RETURN HOME \"100\" RETURN RETURN "
            "UP UP RETURN HOME \"A:\\\\CT01.IMG\" RETURN SNAP set");
  ASSERT_EQ(render({(root_ / "data/CT01.IMG").string()}), 0) << err_.str();
  EXPECT_EQ(readFile(root_ / "out/CT01.png"), readFile(root_ / "hand/plain.png"));
  ASSERT_EQ(
      render({"--level", "60", "--width", "100", "--colour-scale", "3", (root_ / "data").string()}),
      0)
      << err_.str();
  EXPECT_EQ(readFile(root_ / "out/CT01.png"), readFile(root_ / "hand/set.png"));
  EXPECT_NE(readFile(root_ / "hand/set.png"), readFile(root_ / "hand/plain.png"));
}

// Names the chooser's field cannot take (an alias's "~", kanji) are picked from its list; by hand
// here from the list the chooser opens on, A:\ECHODATA\, with its parent on drive A:.
TEST_F(Render, NamesThatCannotBeTypedArePickedFromTheList) {
  file("A/ECHODATA/B.IMG", pattern(2));
  file("A/ECHODATA/a long name.img", pattern(3));
  file("A/ECHODATA/画像.IMG", pattern(4));
  fs::create_directories(root_ / "A/ECHODATA/SUB");
  // The list: .., SUB, then the files ALONGN~1, B, 画像 (directories first, then by DOS name).
  keyByHand(root_ / "A", "RETURN DOWN DOWN RETURN SNAP alias");
  keyByHand(root_ / "A", "RETURN DOWN DOWN DOWN DOWN RETURN SNAP kanji");
  ASSERT_EQ(render({(root_ / "A/ECHODATA").string()}), 0) << err_.str();
  EXPECT_EQ(readFile(root_ / "out/a long name.png"), readFile(root_ / "hand/alias.png"));
  EXPECT_EQ(readFile(root_ / "out/画像.png"), readFile(root_ / "hand/kanji.png"));
  EXPECT_NE(readFile(root_ / "out/画像.png"), readFile(root_ / "out/a long name.png"));
}

// The chooser lists a directory's first 300 entries: a name it cannot type beyond them is
// reported, its DOS name readable.
TEST_F(Render, AnUntypeableNameBeyondTheListIsReportedReadably) {
  for (int k = 0; k < 300; ++k) {
    file("data/A" + std::to_string(k) + ".IMG", "");
  }
  file("data/画像画像画像.IMG", pattern(6));
  EXPECT_EQ(render({(root_ / "data").string()}), exit_status::kSomeFailed);
  EXPECT_NE(err_.str().find("画像画像画像.IMG: its DOS name 画像画~1.IMG cannot be typed"),
            std::string::npos)
      << err_.str();
}

TEST_F(Render, APictureIsTheScreensPictureInTheScalesColours) {
  file("data/X.IMG", pattern(5));
  ASSERT_EQ(render({"--colour-scale", "4", (root_ / "data/X.IMG").string()}), 0) << err_.str();
  const auto screen = testing::readPng(root_ / "out/X.png", false);
  ASSERT_EQ(render({"--colour-scale", "4", "--picture", (root_ / "data/X.IMG").string()}), 0);
  const auto picture = testing::readPng(root_ / "out/X.png", false);
  ASSERT_EQ(picture.width, 256);
  ASSERT_EQ(picture.height, 256);
  for (int row = 0; row < 256; ++row) {
    const auto from = screen.bytes.begin() + ((73 + row) * 640 + 141) * 3;
    ASSERT_TRUE(std::equal(from, from + 256 * 3, picture.bytes.begin() + row * 256 * 3)) << row;
  }
}

TEST_F(Render, TheHardCopyIsThePageTheVirtualPrinterPrintsForCopy) {
  file("data/CT01.IMG", pattern(6));
  keyByHand(root_ / "data", "RETURN HOME \"A:\\\\CT01.IMG\" RETURN COPY");
  ASSERT_EQ(render({"--hard-copy", (root_ / "data").string()}), 0) << err_.str();
  EXPECT_EQ(readFile(root_ / "out/CT01.page.png"), readFile(root_ / "hand-pages/page-001.png"));
  EXPECT_EQ(readFile(root_ / "out/CT01.page.pdf").substr(0, 5), "%PDF-");
  EXPECT_TRUE(fs::exists(root_ / "out/CT01.png"));
  EXPECT_FALSE(fs::exists(root_ / "out/CT01.page-2.png"));
  for (const auto& entry : fs::directory_iterator(root_ / "out")) {
    EXPECT_TRUE(entry.is_regular_file()) << entry.path() << ": no scratch directory is left";
  }
}

TEST_F(Render, FilesTheViewerCannotReadAreReportedAndTheOthersRendered) {
  file("data/GOOD.IMG", pattern(7));
  file("data/LONGER.IMG", pattern(8, 70000));
  file("data/SHORT.IMG", pattern(9, 1000));
  file("data/EMPTY.IMG", "");
  const fs::path locked = file("data/LOCKED.IMG", pattern(10));
  fs::permissions(locked, fs::perms::none);
  fs::create_directories(root_ / "data/FOLDER.IMG");
  ::mkfifo((root_ / "data/FIFO.IMG").c_str(), 0644);
  file("data/NOTES.TXT", "not an image");
  EXPECT_EQ(render({(root_ / "data").string(), (root_ / "MISSING.IMG").string()}),
            exit_status::kSomeFailed);
  const std::string err = err_.str();
  for (const char* expected :
       {"SHORT.IMG: is short: 1000 of the image's 65536 bytes", "EMPTY.IMG: is empty",
        "LOCKED.IMG: cannot be read", "FOLDER.IMG: is a directory",
        "FIFO.IMG: is not a regular file", "MISSING.IMG: No such file or directory"}) {
    EXPECT_NE(err.find(expected), std::string::npos) << expected << " in\n" << err;
  }
  EXPECT_TRUE(fs::exists(root_ / "out/GOOD.png"));
  EXPECT_TRUE(fs::exists(root_ / "out/LONGER.png"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "out"), fs::directory_iterator()), 2);
  EXPECT_EQ(render({(root_ / "data/GOOD.IMG").string()}), 0);
  EXPECT_EQ(render({(root_ / "data/NOTES.TXT").string()}), exit_status::kSomeFailed)
      << "a file named is read as an image, whatever its name";
  EXPECT_EQ(render({(root_ / "out").string()}), exit_status::kSomeFailed)
      << "a folder with no .IMG";
}

// A name that holds control characters (ESC and BEL set a terminal's title) is shown with them
// spelt out, in a file's message and in a folder's.
TEST_F(Render, ControlCharactersInANameAreSpeltOutInItsMessage) {
  const std::string name = "\x1b]0;title\x07";
  file("data/" + name + ".IMG", pattern(9, 1000));
  EXPECT_EQ(render({(root_ / "data").string(), (root_ / (name + "gone")).string()}),
            exit_status::kSomeFailed);
  const std::string err = err_.str();
  EXPECT_NE(err.find("/\\x1B]0;title\\x07.IMG: is short"), std::string::npos) << err;
  EXPECT_NE(err.find("/\\x1B]0;title\\x07gone: "), std::string::npos) << err;
  EXPECT_EQ(err.find_first_of("\x1b\x07"), std::string::npos) << err;
}

TEST_F(Render, AnOutputIsReplacedAndALinkThereIsNotWrittenThrough) {
  file("data/A.IMG", pattern(11));
  const fs::path kept = file("elsewhere.png", "kept");
  fs::create_directories(root_ / "out");
  fs::create_symlink(kept, root_ / "out/A.png");
  ASSERT_EQ(render({(root_ / "data/A.IMG").string()}), 0) << err_.str();
  EXPECT_FALSE(fs::is_symlink(root_ / "out/A.png"));
  EXPECT_EQ(readFile(kept), "kept");
  EXPECT_EQ(readFile(root_ / "out/A.png").substr(1, 3), "PNG");
}

// An input's bytes and times, to show a run left it as it was.
struct Kept {
  std::string bytes;
  timespec modified{};
  timespec changed{};
  bool operator==(const Kept& other) const {
    return bytes == other.bytes && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
  }
};

Kept kept(const fs::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return {readFile(path), info.st_mtim, info.st_ctim};
}

// No output is ever written over an input, whatever way the two names meet: such an image is
// refused with the reason before anything is written, and the others are still rendered.
TEST_F(Render, AnImageWhoseOutputIsAnInputIsRefusedAndTheOthersRendered) {
  struct Case {
    const char* name;
    std::vector<std::string> inputs;  // under root_
    std::string out;
    std::vector<std::string> extra;
    std::string refused;  // the input reported
    std::string summary = "rendered 1 of 2";
  };
  const Case cases[] = {
      {"the output folder holds the input", {"d/RENO.png", "d/B.IMG"}, "d", {}, "d/RENO.png"},
      {"reached through a link to the folder", {"d/RENO.png", "d/B.IMG"}, "link", {}, "d/RENO.png"},
      {"reached through .. in the output folder",
       {"d/RENO.png", "d/B.IMG"},
       "d/../d",
       {},
       "d/RENO.png"},
      {"a hard link to the input", {"e/C.IMG", "d/B.IMG"}, "d", {}, "e/C.IMG"},
      // B.page.png cannot be chosen in the file chooser, and B.IMG's page would replace it.
      {"the printed page",
       {"d/B.page.png", "d/B.IMG", "e/D.IMG"},
       "d",
       {"--hard-copy"},
       "d/B.IMG",
       "rendered 1 of 3"},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_ / "d");
    fs::remove_all(root_ / "e");
    file("d/RENO.png", pattern(1));
    file("d/B.IMG", pattern(2));
    file("d/B.page.png", pattern(3));
    file("e/C.IMG", pattern(4));
    file("e/D.IMG", pattern(6));
    fs::create_hard_link(root_ / "e/C.IMG", root_ / "d/C.png");
    fs::remove(root_ / "link");
    fs::create_directory_symlink(root_ / "d", root_ / "link");
    std::map<std::string, Kept> before;
    for (const std::string& input : c.inputs) {
      before[input] = kept(root_ / input);
    }
    std::vector<std::string> arguments = {"render", "--out", (root_ / c.out).string()};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    for (const std::string& input : c.inputs) {
      arguments.push_back((root_ / input).string());
    }
    std::vector<const char*> argv;
    for (const auto& argument : arguments) {
      argv.push_back(argument.c_str());
    }
    std::ostringstream out;
    err_.str("");
    EXPECT_EQ(renderMain(static_cast<int>(argv.size()), argv.data(), out, err_, false),
              exit_status::kSomeFailed)
        << c.name;
    for (const std::string& input : c.inputs) {
      EXPECT_TRUE(kept(root_ / input) == before[input]) << c.name << ": " << input << " changed";
    }
    EXPECT_NE(err_.str().find((root_ / c.refused).string() + ": its output "), std::string::npos)
        << c.name << "\n"
        << err_.str();
    EXPECT_NE(err_.str().find("would be written over the input"), std::string::npos)
        << c.name << "\n"
        << err_.str();
    EXPECT_NE(err_.str().find(c.summary), std::string::npos) << c.name << "\n" << err_.str();
  }
  // A link at the output's name that leads to an input is replaced, not written through.
  fs::remove_all(root_ / "d");
  file("d/A.IMG", pattern(5));
  const Kept before = kept(root_ / "d/A.IMG");
  fs::create_directories(root_ / "out");
  fs::create_symlink(root_ / "d/A.IMG", root_ / "out/A.png");
  EXPECT_EQ(render({(root_ / "d/A.IMG").string()}), 0) << err_.str();
  EXPECT_FALSE(fs::is_symlink(root_ / "out/A.png"));
  EXPECT_TRUE(kept(root_ / "d/A.IMG") == before);
}

// Any name the file system takes is an output: the temporary name beside it is short. A page
// name beyond the limit is reported for that image alone, and nothing of it is written.
TEST_F(Render, AnyNameTheFileSystemTakesIsAnOutput) {
  for (std::size_t length = 244; length <= 251; ++length) {
    file("long/" + std::string(length, 'n') + ".IMG", pattern(static_cast<int>(length)));
  }
  ASSERT_EQ(render({(root_ / "long").string()}), 0) << err_.str();
  for (std::size_t length = 244; length <= 251; ++length) {
    EXPECT_EQ(readFile(root_ / "out" / (std::string(length, 'n') + ".png")).substr(1, 3), "PNG")
        << length;
  }
  fs::remove_all(root_ / "out");
  file("long/SHORT.IMG", pattern(1));
  EXPECT_EQ(render({"--hard-copy", (root_ / "long").string()}), exit_status::kSomeFailed);
  EXPECT_NE(err_.str().find(" " + std::string(247, 'n') +
                            ".page.png is longer than the file system takes (256 of 255 bytes)"),
            std::string::npos)
      << err_.str();
  for (std::size_t length = 246; length <= 251; ++length) {
    const std::string name = std::string(length, 'n');
    const bool fits = length + std::string(".page.png").size() <= 255;
    EXPECT_EQ(fs::exists(root_ / "out" / (name + ".png")), fits) << length;
    EXPECT_EQ(err_.str().find(" " + name + ".page.png is longer") != std::string::npos, !fits)
        << length << "\n"
        << err_.str();
  }
  EXPECT_TRUE(fs::exists(root_ / "out/SHORT.page.pdf"));
  for (const auto& entry : fs::directory_iterator(root_ / "out")) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

// New files get the mode the user's umask gives, as any program's; --sync writes the same bytes.
TEST_F(Render, OutputsTakeTheUmasksModeAndSyncWritesTheSameBytes) {
  file("data/A.IMG", pattern(1));
  ASSERT_EQ(render({"--hard-copy", (root_ / "data").string()}), 0) << err_.str();
  const std::string screen = readFile(root_ / "out/A.png");
  const std::string page = readFile(root_ / "out/A.page.png");
  for (const mode_t mask : {0022, 0027, 0077, 0002}) {
    fs::remove_all(root_ / "out");
    const mode_t previous = ::umask(mask);
    const int status = render({"--sync", "--hard-copy", (root_ / "data").string()});
    ::umask(previous);
    ASSERT_EQ(status, 0) << err_.str();
    EXPECT_TRUE(readFile(root_ / "out/A.png") == screen);
    EXPECT_TRUE(readFile(root_ / "out/A.page.png") == page);
    for (const char* name : {"A.png", "A.page.png", "A.page.pdf"}) {
      struct stat info {};
      ASSERT_EQ(::stat((root_ / "out" / name).c_str(), &info), 0);
      EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << name << " under umask " << mask;
    }
  }
}

TEST_F(Render, FoldersKeepTheirSubfoldersWithRecursiveAndJobsRenderAlike) {
  for (int k = 0; k < 10; ++k) {
    file("data/F" + std::to_string(k) + ".IMG", pattern(k));
  }
  file("data/deeper/D.IMG", pattern(20));
  ASSERT_EQ(render({"--jobs", "1", (root_ / "data").string()}), 0) << err_.str();
  EXPECT_FALSE(fs::exists(root_ / "out/deeper"));
  std::vector<std::string> one;
  for (int k = 0; k < 10; ++k) {
    one.push_back(readFile(root_ / "out" / ("F" + std::to_string(k) + ".png")));
  }
  fs::remove_all(root_ / "out");
  ASSERT_EQ(render({"--jobs", "4", "--recursive", (root_ / "data").string()}), 0) << err_.str();
  EXPECT_TRUE(fs::exists(root_ / "out/deeper/D.png"));
  for (int k = 0; k < 10; ++k) {
    EXPECT_EQ(readFile(root_ / "out" / ("F" + std::to_string(k) + ".png")), one[k]) << k;
  }
}

TEST_F(Render, AProgressLineOnlyOnATerminalForMoreThanAFewImages) {
  for (std::size_t k = 0; k <= kFewImages; ++k) {
    file("data/P" + std::to_string(k) + ".IMG", pattern(static_cast<int>(k)));
  }
  const std::string total = std::to_string(kFewImages + 1);
  ASSERT_EQ(render({(root_ / "data").string()}, false), 0);
  EXPECT_EQ(err_.str().find("images"), std::string::npos) << err_.str();
  ASSERT_EQ(render({(root_ / "data").string()}, true), 0);
  EXPECT_NE(err_.str().find("\r\x1b[K" + total + "/" + total + " images"), std::string::npos)
      << err_.str();
  EXPECT_EQ(err_.str().back(), '\n');
  fs::remove(root_ / "data/P0.IMG");
  ASSERT_EQ(render({(root_ / "data").string()}, true), 0);
  EXPECT_EQ(err_.str().find("images"), std::string::npos) << "a few images: no progress line";
}

// Every message names the command; a summary ends a run of more than one image, or one shown on
// a terminal, naming what was done of what was asked and how many were skipped.
TEST_F(Render, EveryMessageNamesTheCommandAndASummaryEndsTheRun) {
  file("data/A.IMG", pattern(1));
  file("data/B.IMG", pattern(2));
  file("data/SHORT.IMG", pattern(3, 10));
  fs::create_directories(root_ / "empty");
  const std::string data = (root_ / "data").string();
  const std::string a = (root_ / "data/A.IMG").string();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool terminal;
    int status;
    std::string last_line;  // a regular expression
  };
  const Case cases[] = {
      {"two and a short one",
       {data},
       false,
       4,
       "yomitas render: rendered 2 of 3 in [0-9]+\\.[0-9]{2} s; 1 skipped, each named above"},
      {"one image", {a}, false, 0, ""},
      {"one image on a terminal", {a}, true, 0, "yomitas render: rendered 1 of 1 in .* s"},
      {"the same image twice is one", {a, a}, false, 0, ""},
      {"a folder without images",
       {(root_ / "empty").string()},
       false,
       4,
       "yomitas render: no .IMG files found in " + (root_ / "empty").string()},
      {"a scale out of range",
       {"--colour-scale", "6", a},
       false,
       2,
       "yomitas render: --colour-scale 6: expected 1 to 5 or grey, rainbow, hot, green or blue"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(c.arguments, c.terminal), c.status) << c.name << "\n" << err_.str();
    std::istringstream lines(err_.str());
    std::string line, last;
    while (std::getline(lines, line)) {
      EXPECT_TRUE(line.starts_with("yomitas render: ") || line.starts_with("Run with --help"))
          << c.name << ": " << line;
      last = line.starts_with("Run with") ? last : line;
    }
    EXPECT_TRUE(std::regex_match(last, std::regex(c.last_line))) << c.name << ": " << last;
  }
  const char* no_out[] = {"render", a.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(renderMain(2, no_out, out, err, false), 2);
  EXPECT_TRUE(err.str().starts_with("yomitas render: --out is required")) << err.str();
}

// The viewer reads an image's first 65,536 bytes: a longer file is rendered so, with a warning
// that names its size; the run still succeeds.
TEST_F(Render, ALongerFileIsRenderedFromItsFirstBytesWithAWarning) {
  file("data/LONG.IMG", pattern(4) + "tail");
  file("data/EXACT.IMG", pattern(4));
  // The pictures: the screens' titles name the files.
  ASSERT_EQ(render({"--picture", (root_ / "data").string()}), 0) << err_.str();
  EXPECT_TRUE(readFile(root_ / "out/LONG.png") == readFile(root_ / "out/EXACT.png"));
  EXPECT_NE(err_.str().find("LONG.IMG: is 65540 bytes long: only its first 65536 are read"),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(err_.str().find("EXACT.IMG"), std::string::npos) << err_.str();
}

// The numbers each option takes are in tests/host/batch/number_options_test.cpp; here the
// command as a whole ends with the usage status.
TEST_F(Render, WithoutOutItIsAUsageError) {
  const std::string data = (root_ / "data").string();
  const char* no_out[] = {"render", data.c_str()};
  std::ostringstream out, err;
  EXPECT_EQ(renderMain(2, no_out, out, err, false), 2);
}

TEST_F(Render, TheLowestWindowIsKeyedWhole) {
  file("data/A.IMG", pattern(13));
  keyByHand(root_ / "data",
            "DOWN DOWN RETURN HOME \"-999\" RETURN HOME \"9999\" RETURN RETURN "
            "UP UP RETURN HOME \"A:\\\\A.IMG\" RETURN SNAP widest");
  ASSERT_EQ(render({"--level", "-999", "--width", "9999", (root_ / "data").string()}), 0);
  EXPECT_EQ(readFile(root_ / "out/A.png"), readFile(root_ / "hand/widest.png"));
}

}  // namespace
}  // namespace yomitas::host
