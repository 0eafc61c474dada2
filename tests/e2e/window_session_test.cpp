// The whole viewer in a real window under a private Xvfb, keyed with xdotool as a person would:
// choose an image, change the colour scale, print with COPY, take a screenshot, end with YES. The
// screenshot must equal the screen of the same session keyed headless, and the printed page must
// be there as PNG and PDF.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/screen/dumps.h"
#include "platform/machine.h"
#include "support/xvfb_server.h"
#include "viewer/system.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;

// The standard output of a command, or nothing when it failed.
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
  return ::pclose(pipe) == 0 ? out : std::string();
}

std::vector<uint8_t> readRgbPng(const fs::path& path, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    return {};
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
    return {};
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

// The composite after the same keys, headless.
std::vector<uint8_t> headlessScreen(const fs::path& drive, const std::string& keys) {
  platform::VirtualClock clock;
  platform::MachineSettings settings;
  settings.drives = {platform::DriveMapping{'A', drive}};
  platform::Machine machine(settings, clock);
  std::vector<uint8_t> rgb;
  host::HeadlessRunner runner(
      host::parseKeyScript(keys + " SNAP shown"), clock,
      [&rgb](const platform::Machine& m, const std::string&) { rgb = host::compositeRgb(m); });
  machine.setHost(&runner);
  viewer::System system(machine);
  try {
    system.run();
  } catch (const platform::PowerOff&) {
  }
  machine.setHost(nullptr);
  return rgb;
}

TEST(WindowSession, KeyedInTheWindowItShowsWhatHeadlessShowsAndPrints) {
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  std::string pattern = (fs::temp_directory_path() / "yomitas-window-XXXXXX").string();
  const fs::path root = ::mkdtemp(pattern.data());
  fs::create_directories(root / "drive" / "ECHODATA");
  fs::create_directories(root / "shots");
  fs::copy_file(fs::path(YOMITAS_SOURCE_DIR) / "data" / "ECHODATA" / "CT01.IMG",
                root / "drive" / "ECHODATA" / "CT01.IMG");

  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setenv("DISPLAY", xvfb.display().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    ::unsetenv("SDL_VIDEODRIVER");
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    if (::chdir((root / "shots").c_str()) != 0) {
      ::_exit(126);
    }
    const std::string drive = "A=" + (root / "drive").string();
    const std::string pages = (root / "pages").string();
    ::execl(YOMITAS_BINARY, YOMITAS_BINARY, "--drive", drive.c_str(), "--pages", pages.c_str(),
            "--no-sound", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string display = "DISPLAY=" + xvfb.display() + " ";
  std::string window = outputOf(display + "xdotool search --sync --name '^yomitas'");
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty()) << "no window appeared";
  ASSERT_EQ(std::system((display + "xdotool windowfocus --sync " + window).c_str()), 0);
  // One key at a time, each given time to be taken; COPY beeps for half a second.
  for (const std::string keys :
       {"Return", "Down", "Down", "Return", "Down", "Return", "F12", "alt+s", "Escape", "Return"}) {
    ASSERT_EQ(std::system((display + "xdotool key " + keys).c_str()), 0) << keys;
    std::this_thread::sleep_for(std::chrono::milliseconds(keys == "F12" ? 1500 : 300));
  }
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::waitpid(pid, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the viewer did not end after YES";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  int width = 0;
  int height = 0;
  const auto shot = readRgbPng(root / "shots" / "screenshot-001.png", width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 400);
  EXPECT_TRUE(shot == headlessScreen(root / "drive", "RETURN DOWN DOWN RETURN DOWN RETURN COPY"))
      << "the window's screen differs from the headless one";
  EXPECT_TRUE(fs::is_regular_file(root / "pages" / "page-001.png"));
  EXPECT_TRUE(fs::is_regular_file(root / "pages" / "page-001.pdf"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace yomitas
