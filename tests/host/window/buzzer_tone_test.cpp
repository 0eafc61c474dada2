// The buzzer on a machine with no sound card: one line of ours says the buzzer stays silent, and
// nothing of the sound library's own reaches standard error; with the sound off, nothing at all.
#include "host/window/buzzer_tone.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "support/environment.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

// Standard error's descriptor pointed at a file for as long as this lives.
class CapturedStandardError {
 public:
  explicit CapturedStandardError(const std::filesystem::path& file)
      : file_(file), saved_(::dup(STDERR_FILENO)) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~CapturedStandardError() { restore(); }
  CapturedStandardError(const CapturedStandardError&) = delete;
  CapturedStandardError& operator=(const CapturedStandardError&) = delete;

  // What was written, standard error put back.
  std::string text() {
    restore();
    std::ifstream in(file_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  void restore() {
    if (saved_ >= 0) {
      ::dup2(saved_, STDERR_FILENO);
      ::close(saved_);
      saved_ = -1;
    }
  }

  std::filesystem::path file_;
  int saved_;
};

bool hasSoundCard() {
  return std::filesystem::exists("/dev/snd");
}

TEST(BuzzerTone, WithNoSoundCardOneLineSaysTheBuzzerIsSilent) {
  if (hasSoundCard()) {
    GTEST_SKIP() << "this machine has a sound card";
  }
  const testing::TestFolder folder;
  testing::Environment environment;
  environment.set("SDL_AUDIODRIVER", "alsa");
  for (const bool enabled : {true, false}) {
    std::ostringstream notes;
    CapturedStandardError captured(folder / "stderr.txt");
    {
      BuzzerTone tone(enabled, notes);
      for (int64_t now = 0; now < 3; ++now) {
        tone.update(now % 2 == 0, now);  // three beeps: the device is tried once
      }
    }
    EXPECT_EQ(captured.text(), "") << "the sound library says nothing itself";
    const std::string said = notes.str();
    if (enabled) {
      EXPECT_TRUE(said.starts_with("yomitas: no sound device")) << said;
      EXPECT_TRUE(said.ends_with(": the buzzer stays silent\n")) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    } else {
      EXPECT_EQ(said, "") << "--no-sound";
    }
  }
}

}  // namespace
}  // namespace yomitas::host
