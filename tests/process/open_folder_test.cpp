// `yomitas FOLDER` and `yomitas FILE.IMG` as a person runs them: the executable itself, headless
// and in a window under a private Xvfb. The chooser starts in the folder, a file is read and drawn
// at start, and the window shows what the headless run shows; missing places and two of them end
// with status 2, and the start's lines go to standard error.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/environment.h"
#include "support/read_file.h"
#include "support/test_folder.h"
#include "support/xvfb_server.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;

struct ProcessRun {
  int status = -1;
  std::string err;
};

// Runs the executable with args, standard error into a file of the folder.
ProcessRun runYomitas(const testing::TestFolder& folder, const std::vector<std::string>& args) {
  std::string command = YOMITAS_EXECUTABLE;
  for (const auto& arg : args) {
    command += " '" + arg + "'";
  }
  const fs::path err = folder / "stderr.txt";
  const int status = std::system((command + " 2>'" + err.string() + "' </dev/null").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, testing::readFile(err)};
}

std::vector<uint8_t> rgbOf(const fs::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, png.c_str()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    return {};
  }
  return rgb;
}

// The folder "mine" holds CT01.IMG as ct01.img and MR01.IMG under a kana name; the drive A: is
// an empty folder.
struct Images {
  Images() {
    fs::create_directories(folder / "drive");
    fs::create_directories(folder / "mine" / "OLD");
    const fs::path samples = fs::path(YOMITAS_SOURCE_DIR) / "data" / "ECHODATA";
    fs::copy_file(samples / "CT01.IMG", folder / "mine" / "ct01.img");
    fs::copy_file(samples / "MR01.IMG", folder / "mine" / "ｶﾅ.IMG");
  }
  // The screen text after the keys, headless, with the folder or file opened.
  std::string headlessText(const std::string& open, const std::string& keys, ProcessRun& run) {
    std::ofstream(folder / "keys.txt") << keys << " SNAP shown\n";
    fs::remove_all(folder / "out");
    run = runYomitas(folder, {"--headless", "--keys", (folder / "keys.txt").string(), "--out",
                              (folder / "out").string(), "--drive", "A=" + drive(), open});
    return testing::readFile(folder / "out" / "shown.txt");
  }
  std::string drive() const { return (folder / "drive").string(); }

  testing::TestFolder folder;
};

TEST(OpenFolder, HeadlessTheChooserStartsInTheFolderAndAFileIsDrawnAtStart) {
  Images images;
  ProcessRun run;
  const std::string chooser = images.headlessText((images.folder / "mine").string(), "RETURN", run);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "the data directory is there: nothing to say";
  EXPECT_NE(chooser.find("表示ﾌｧｲﾙ数[   4]"), std::string::npos) << chooser;
  EXPECT_NE(chooser.find("ﾃﾞｰﾀ･ﾌｧｲﾙ名 [A:¥ECHODATA¥..  "), std::string::npos)
      << "the path MS-DOS shows for the folder (5Ch as the yen sign):\n"
      << chooser;
  for (const char* row : {"..       <DIR>", "OLD      <DIR>", "CT01     ", "ｶﾅ       "}) {
    EXPECT_NE(chooser.find(row), std::string::npos) << row << "\n" << chooser;
  }

  for (const char* file : {"ct01.img", "ｶﾅ.IMG"}) {
    const std::string shown =
        images.headlessText((images.folder / "mine" / file).string(), "", run);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string title = std::string("  ") + (file[0] == 'c' ? "CT01.IMG" : "ｶﾅ.IMG");
    EXPECT_EQ(shown.substr(0, title.size()), title) << "read and drawn at start:\n" << shown;
    EXPECT_EQ(shown.find("【ヨミタスプログラム】"), std::string::npos)
        << "the title lines go once an image is drawn";
    EXPECT_NE(shown.find("画像ﾌｧｲﾙ選択"), std::string::npos) << "the menu is back";
  }
  // The menu is then the user's: the next keys open the chooser, on the folder again.
  const std::string again =
      images.headlessText((images.folder / "mine" / "ct01.img").string(), "RETURN", run);
  EXPECT_NE(again.find("表示ﾌｧｲﾙ数[   4]"), std::string::npos) << again;
}

TEST(OpenFolder, SeveralFilesOfOneFolderOpenItWithTheFirstDrawn) {
  Images images;
  std::ofstream(images.folder / "keys.txt") << "SNAP shown\n";
  const fs::path mine = images.folder / "mine";
  // The shell's mine/*: the names as it sorts them, the first drawn.
  const ProcessRun run =
      runYomitas(images.folder, {"--headless", "--keys", (images.folder / "keys.txt").string(),
                                 "--out", (images.folder / "out").string(), "--drive",
                                 "A=" + images.drive(), (mine / "ct01.img").string(),
                                 (images.folder / "mine" / "." / "ｶﾅ.IMG").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string shown = testing::readFile(images.folder / "out" / "shown.txt");
  EXPECT_EQ(shown.substr(0, 10), "  CT01.IMG") << shown;
}

TEST(OpenFolder, MissingPlacesTwoPlacesAndStartLinesGoToStandardError) {
  Images images;
  const std::string gone = (images.folder / "gone.img").string();
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string err_part;
  };
  const std::vector<Case> cases = {
      {"a file that is not there", {gone}, 2, "yomitas: " + gone + ": cannot be opened"},
      {"a name's control characters spelt out",
       {(images.folder / "\x1b]0;t\x07.img").string()},
       2,
       "/\\x1B]0;t\\x07.img: cannot be opened"},
      {"two folders",
       {(images.folder / "mine").string(), (images.folder / "drive").string()},
       2,
       "yomitas: one FOLDER, or FILE.IMG files of one folder, are opened, not 2"},
      {"files of two folders",
       {(images.folder / "mine" / "ct01.img").string(), (images.folder / "other.IMG").string()},
       2,
       "yomitas: " + (images.folder / "mine" / "ct01.img").string() + " and " +
           (images.folder / "other.IMG").string() + " are in different folders"},
      {"no data directory on drive A:",
       {"--drive", "A=" + images.drive()},
       0,
       "does not exist, so the chooser starts in the drive list; to open a folder of images "
       "directly: yomitas FOLDER\n"},
  };
  std::ofstream(images.folder / "none.txt") << "";
  std::ofstream(images.folder / "other.IMG") << "";
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--keys", (images.folder / "none.txt").string(),
                                     "--out", (images.folder / "out").string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProcessRun run = runYomitas(images.folder, args);
    EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.err_part), std::string::npos) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.find_first_of("\x1b\x07"), std::string::npos) << c.name << ": " << run.err;
  }
  for (int k = 0; k < 310; ++k) {
    std::ofstream(images.folder / "mine" / ("F" + std::to_string(k) + ".IMG")) << "";
  }
  const ProcessRun full = runYomitas(
      images.folder, {"--headless", "--keys", (images.folder / "none.txt").string(), "--out",
                      (images.folder / "out").string(), (images.folder / "mine").string()});
  EXPECT_EQ(full.status, 0);
  EXPECT_NE(full.err.find(" holds 314 entries the chooser lists"), std::string::npos) << full.err;
  EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << "one line:\n" << full.err;
}

// The output of a command run with the test's X display.
std::string outputOf(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return out;
  }
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    out += buffer;
  }
  ::pclose(pipe);
  return out;
}

// What the window is to show after keys: the headless screen after the same keys.
struct Stage {
  std::string window_keys;  // for xdotool
  std::vector<uint8_t> expected;
};

// Starts the window on open in a folder of its own; for each stage presses its keys, then takes
// screenshots (Alt+S) until one equals the stage's screen. Returns how many stages were shown
// before the time ran out. Alt+Q ends the window.
std::size_t stagesShown(const Images& images, const std::string& open,
                        const std::vector<Stage>& stages, const std::string& display) {
  const fs::path shots = images.folder / ("shots-" + fs::path(open).filename().string());
  fs::create_directories(shots);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(shots.c_str()) != 0) {
      ::_exit(126);
    }
    const std::string drive = "A=" + images.drive();
    ::execl(YOMITAS_EXECUTABLE, YOMITAS_EXECUTABLE, "--no-sound", "--drive", drive.c_str(),
            open.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string x = "DISPLAY=" + display + " ";
  std::string window = outputOf(x + "xdotool search --sync --name '^yomitas'");
  window = window.substr(0, window.find('\n'));
  std::size_t shown = 0;
  int shot = 0;
  if (!window.empty() && std::system((x + "xdotool windowfocus --sync " + window).c_str()) == 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (const Stage& stage : stages) {
      if (!stage.window_keys.empty() &&
          std::system((x + "xdotool key " + stage.window_keys).c_str()) != 0) {
        break;
      }
      bool equal = false;
      while (!equal && std::chrono::steady_clock::now() < until) {
        std::system((x + "xdotool key alt+s").c_str());
        char name[32];
        std::snprintf(name, sizeof name, "screenshot-%03d.png", ++shot);
        // The window writes the file when it takes the key; wait until it is there.
        while (!fs::exists(shots / name) && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        equal = rgbOf(shots / name) == stage.expected;
      }
      if (!equal) {
        break;
      }
      ++shown;
    }
    std::system((x + "xdotool key alt+q").c_str());
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) {
    ::kill(pid, SIGKILL);
  }
  return shown;
}

TEST(OpenFolder, InTheWindowTheFileIsDrawnAtStartAndTheChooserStartsInTheFolder) {
  Images images;
  const auto headless = [&images](const std::string& open, const std::string& keys) {
    ProcessRun run;
    images.headlessText(open, keys, run);
    return rgbOf(images.folder / "out" / "shown.png");
  };
  const std::string file = (images.folder / "mine" / "ｶﾅ.IMG").string();
  const std::string folder = (images.folder / "mine").string();
  struct Case {
    std::string name;
    std::string open;
    std::vector<Stage> stages;
  };
  const std::vector<Case> cases = {
      {"the file drawn at start", file, {{"", headless(file, "")}}},
      {"the start screen, then the chooser in the folder",
       folder,
       {{"", headless(folder, "")}, {"Return", headless(folder, "RETURN")}}},
  };
  for (const Case& c : cases) {
    // A server of its own: Xvfb ends once its last client has gone.
    testing::XvfbServer xvfb;
    ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
    testing::Environment environment;
    environment.useXDisplay(xvfb.display());
    EXPECT_EQ(stagesShown(images, c.open, c.stages, xvfb.display()), c.stages.size()) << c.name;
  }
}

}  // namespace
}  // namespace yomitas
