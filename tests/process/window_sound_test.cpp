// The window on a machine with no sound card, as a person meets it: the first beep (the read
// error of an image that is too short) gives one line of ours on standard error, and none of the
// sound library's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/environment.h"
#include "support/read_file.h"
#include "support/test_folder.h"
#include "support/xvfb_server.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;

TEST(WindowSound, WithNoSoundCardTheFirstBeepSaysSoInOneLine) {
  if (fs::exists("/dev/snd")) {
    GTEST_SKIP() << "this machine has a sound card";
  }
  const testing::TestFolder folder;
  fs::create_directories(folder / "drive");
  fs::create_directories(folder / "mine");
  std::ofstream(folder / "mine" / "SHORT.IMG") << "too short to be an image";
  testing::XvfbServer xvfb;
  ASSERT_FALSE(xvfb.display().empty()) << xvfb.error();
  testing::Environment environment;
  environment.useXDisplay(xvfb.display());
  environment.set("SDL_AUDIODRIVER", "alsa");
  const fs::path err = folder / "stderr.txt";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(folder.path().c_str()) != 0 || !std::freopen(err.c_str(), "w", stderr)) {
      ::_exit(126);
    }
    const std::string drive = "A=" + (folder / "drive").string();
    const std::string image = (folder / "mine" / "SHORT.IMG").string();
    ::execl(YOMITAS_EXECUTABLE, YOMITAS_EXECUTABLE, "--drive", drive.c_str(), image.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The image is chosen at start; its read error sounds the buzzer, whose device is tried then.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (testing::readFile(err).find('\n') == std::string::npos &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string said = testing::readFile(err);
  EXPECT_TRUE(said.starts_with("yomitas: no sound device")) << said;
  EXPECT_TRUE(said.ends_with(": the buzzer stays silent\n")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace yomitas
