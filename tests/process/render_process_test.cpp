// yomitas render as a process. Stopped by SIGINT or SIGTERM in the middle of a batch, it takes no
// new image, leaves no temporary file or folder, says how many images were done of how many and
// ends by the same signal, its inputs as they were; a second signal may end it at once, and still
// no output's name holds part of a file. With --sync, as strace sees its system calls, each
// output is flushed before it takes its name and each folder after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/support/replace_file.h"
#include "support/read_file.h"
#include "support/test_folder.h"

extern char** environ;

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::readFile;

constexpr int kImages = 3000;

// The batch's inputs: one image under kImages names (hard links, so that the folder is quick to
// make), and its bytes and times.
struct Inputs {
  explicit Inputs(const fs::path& at, int names = kImages) : folder(at) {
    fs::create_directories(folder);
    std::string image(65536, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
      image[i] = static_cast<char>(i * 7 + i / 256);
    }
    std::ofstream(folder / "I0.IMG", std::ios::binary) << image;
    for (int k = 1; k < names; ++k) {
      fs::create_hard_link(folder / "I0.IMG", folder / ("I" + std::to_string(k) + ".IMG"));
    }
    state = now();
  }
  std::string now() const {
    struct stat info {};
    ::stat((folder / "I0.IMG").c_str(), &info);
    return readFile(folder / "I0.IMG") + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec) + "/" + std::to_string(info.st_ctim.tv_sec) + "." +
           std::to_string(info.st_ctim.tv_nsec);
  }
  fs::path folder;
  std::string state;
};

// Starts the program with its standard error to err, SIGINT and SIGTERM at their default actions
// (or SIGINT ignored, as a shell starts a job in the background).
pid_t start(std::vector<std::string> args, const fs::path& err, bool ignoring_sigint = false) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  if (!ignoring_sigint) {
    sigaddset(&defaults, SIGINT);
  }
  sigaddset(&defaults, SIGTERM);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(arg.data());
  }
  argv.push_back(nullptr);
  pid_t pid = -1;
  // An ignored signal stays ignored across exec.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  if (ignoring_sigint) {
    sigaction(SIGINT, &ignore, &previous);
  }
  if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  if (ignoring_sigint) {
    sigaction(SIGINT, &previous, nullptr);
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return pid;
}

pid_t startRender(const fs::path& in, const fs::path& out, const fs::path& err,
                  bool ignoring_sigint = false) {
  return start({YOMITAS_EXECUTABLE, "render", "--jobs", "2", "--hard-copy", "--out", out.string(),
                in.string()},
               err, ignoring_sigint);
}

// Waits until the batch has written its first screen: it has observably begun.
bool firstOutput(const fs::path& out, pid_t pid) {
  for (;;) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(out, error)) {
      if (entry.path().extension() == ".png" &&
          !entry.path().filename().string().starts_with(".")) {
        return true;
      }
    }
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return false;  // it ended before writing anything
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

bool whole(const fs::path& file) {
  const std::string bytes = readFile(file);
  if (file.extension() == ".png") {
    return bytes.ends_with(std::string("IEND\xAE\x42\x60\x82", 8));
  }
  return bytes.find("%%EOF", bytes.size() > 16 ? bytes.size() - 16 : 0) != std::string::npos;
}

struct Outputs {
  int screens = 0;
  std::vector<std::string> hidden;
  std::vector<std::string> partial;
};

Outputs outputsIn(const fs::path& out) {
  Outputs found;
  for (const auto& entry : fs::directory_iterator(out)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".")) {
      found.hidden.push_back(name);
    } else if (!whole(entry.path())) {
      found.partial.push_back(name);
    } else if (!name.ends_with(".page.png") && !name.ends_with(".pdf")) {
      ++found.screens;
    }
  }
  return found;
}

TEST(RenderSignals, ASignalStopsTheBatchCleanAndEndsItBySignal) {
  yomitas::testing::TestFolder folder("yomitas-render-signal");
  const Inputs inputs(folder / "in");
  for (const int signal : {SIGINT, SIGTERM}) {
    const fs::path out = folder / ("out-" + std::to_string(signal));
    const fs::path err = folder / "err.txt";
    fs::create_directories(out);
    const pid_t pid = startRender(inputs.folder, out, err);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(firstOutput(out, pid)) << readFile(err);
    ASSERT_EQ(::kill(pid, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": wait status " << status << "\n"
                                     << readFile(err);
    EXPECT_EQ(WTERMSIG(status), signal);
    const Outputs found = outputsIn(out);
    EXPECT_TRUE(found.hidden.empty()) << "left behind: " << found.hidden.front();
    EXPECT_TRUE(found.partial.empty()) << "not whole: " << found.partial.front();
    EXPECT_LT(found.screens, kImages) << "the batch was stopped";
    const std::string said = readFile(err);
    std::smatch match;
    ASSERT_TRUE(
        std::regex_search(said, match,
                          std::regex("yomitas render: stopped by SIG(INT|TERM): rendered "
                                     "([0-9]+) of 3000 in [0-9.]+ s; ([0-9]+) not begun\n$")))
        << said;
    EXPECT_EQ(match[1].str(), signal == SIGINT ? "INT" : "TERM");
    EXPECT_EQ(std::stoi(match[2].str()), found.screens);
    EXPECT_TRUE(inputs.now() == inputs.state) << "the inputs are as they were";
  }
}

TEST(RenderSignals, ASecondSignalMayEndItAtOnceWithNoPartFileUnderAnOutputsName) {
  yomitas::testing::TestFolder folder("yomitas-render-signal");
  const Inputs inputs(folder / "in");
  const fs::path out = folder / "out";
  fs::create_directories(out);
  const pid_t pid = startRender(inputs.folder, out, folder / "err.txt");
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(firstOutput(out, pid));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  const Outputs found = outputsIn(out);
  EXPECT_TRUE(found.partial.empty()) << "not whole: " << found.partial.front();
  EXPECT_TRUE(inputs.now() == inputs.state) << "the inputs are as they were";
}

// Started in the background by a shell, SIGINT ignored: it stays ignored, and SIGTERM stops it.
TEST(RenderSignals, ASignalTheProcessWasStartedIgnoringStaysIgnored) {
  yomitas::testing::TestFolder folder("yomitas-render-signal");
  const Inputs inputs(folder / "in");
  const fs::path out = folder / "out";
  fs::create_directories(out);
  const pid_t pid = startRender(inputs.folder, out, folder / "err.txt", true);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(firstOutput(out, pid));
  ASSERT_EQ(::kill(pid, SIGINT), 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_NE(readFile(folder / "err.txt").find("stopped by SIGTERM"), std::string::npos)
      << readFile(folder / "err.txt");
}

int waitFor(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The calls that write a file into place, as strace -y shows them, in order: "fsync PATH" and
// "rename FROM TO" (a plain rename or an exchange), where an unnamed file (O_TMPFILE) is "fd N":
// its fsync, and the link that gives it a name.
std::vector<std::string> traced(const fs::path& trace) {
  std::vector<std::string> calls;
  std::istringstream lines(readFile(trace));
  const std::regex fsync(R"re(fsync\(([0-9]+)<([^>]*)>(\(deleted\))?\) = 0)re");
  const std::regex rename(
      R"re(rename(?:at2)?\((?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)", (?:AT_FDCWD(?:<[^>]*>)?, )?"([^"]*)".*= 0)re");
  const std::regex link(
      R"re(linkat\(AT_FDCWD(?:<[^>]*>)?, "/proc/self/fd/([0-9]+)", AT_FDCWD(?:<[^>]*>)?, "([^"]*)".*= 0)re");
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    if (std::regex_search(line, match, fsync)) {
      calls.push_back("fsync " + (match[3].matched ? "fd " + match[1].str() : match[2].str()));
    } else if (std::regex_search(line, match, rename)) {
      calls.push_back("rename " + match[1].str() + " " + match[2].str());
    } else if (std::regex_search(line, match, link)) {
      calls.push_back("rename fd " + match[1].str() + " " + match[2].str());
    }
  }
  return calls;
}

TEST(RenderSync, EachOutputIsFlushedBeforeItTakesItsNameAndEachFolderAfter) {
  yomitas::testing::TestFolder folder("yomitas-render-sync");
  const pid_t probe =
      start({"strace", "-qq", "-o", (folder / "probe").string(), "true"}, folder / "err.txt");
  if (probe < 0 || waitFor(probe) != 0) {
    GTEST_SKIP() << "strace cannot trace here: " << readFile(folder / "err.txt");
  }
  const Inputs inputs(folder / "in", 1);
  // Two images: one whose screen replaces an old output, and one in a subfolder.
  fs::create_directories(folder / "two/deeper");
  fs::create_hard_link(folder / "in/I0.IMG", folder / "two/I0.IMG");
  fs::create_hard_link(folder / "in/I0.IMG", folder / "two/deeper/D.IMG");
  const std::string before = inputs.now();
  const fs::path out = folder / "new/out";
  for (const bool sync : {true, false}) {
    fs::remove_all(folder / "new");
    fs::create_directories(out);
    std::ofstream(out / "I0.png") << "an old output, exchanged for the new";
    // LeakSanitizer cannot run under ptrace; an ASan build traced here checks no leaks.
    std::vector<std::string> args = {"strace",
                                     "-E",
                                     "ASAN_OPTIONS=detect_leaks=0",
                                     "-f",
                                     "-y",
                                     "-qq",
                                     "-e",
                                     "trace=fsync,rename,renameat2,linkat",
                                     "-o",
                                     (folder / "trace").string(),
                                     YOMITAS_EXECUTABLE,
                                     "render",
                                     "--jobs",
                                     "1",
                                     "--hard-copy",
                                     "--recursive",
                                     "--out",
                                     out.string()};
    if (sync) {
      args.push_back("--sync");
    }
    args.push_back((folder / "two").string());
    ASSERT_EQ(waitFor(start(args, folder / "err.txt")), 0) << readFile(folder / "err.txt");
    const std::vector<std::string> calls = traced(folder / "trace");
    std::size_t renames = 0;
    std::size_t last_rename = 0;
    std::set<std::string> flushed;  // what was flushed and has not yet taken a name
    for (std::size_t k = 0; k < calls.size(); ++k) {
      if (calls[k].starts_with("fsync ")) {
        flushed.insert(calls[k].substr(6));
        continue;
      }
      const std::size_t last_space = calls[k].rfind(' ');
      const std::string from = calls[k].substr(7, last_space - 7);
      const fs::path to = calls[k].substr(last_space + 1);
      const bool was_flushed = flushed.erase(from) > 0;
      // The virtual printer's own renames of its pages inside the scratch folder are no outputs.
      if (to.string().find("/.yomitas-render-") != std::string::npos) {
        continue;
      }
      // A file on its way to its name through a hidden one.
      if (to.filename().string().starts_with(kTemporaryPrefix)) {
        if (was_flushed) {
          flushed.insert(to.string());
        }
        continue;
      }
      ++renames;
      last_rename = k;
      EXPECT_EQ(was_flushed, sync) << calls[k];
    }
    EXPECT_EQ(renames, 6u) << "two screens and their pages' PNG and PDF: "
                           << ::testing::PrintToString(calls);
    for (const fs::path& written : {out, out / "deeper", out.parent_path()}) {
      const auto at = std::find(calls.begin(), calls.end(), "fsync " + written.string());
      EXPECT_EQ(at != calls.end(), sync) << written;
      if (sync && at != calls.end()) {
        EXPECT_GT(static_cast<std::size_t>(at - calls.begin()), last_rename) << written;
      }
    }
    EXPECT_TRUE(inputs.now() == before) << "the inputs are as they were";
  }
}

// Where /proc is missing, an unnamed file cannot be linked in: each output is then copied into a
// file under a hidden name, which takes the name; a new name and a held one alike end with the
// same bytes as a plain run's, with and without --sync, and nothing else is left in --out.
TEST(RenderOutputs, WithoutProcEveryOutputStillTakesItsNameWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers read their options and end their checks through /proc";
#endif
  yomitas::testing::TestFolder folder("yomitas-render-noproc");
  const pid_t probe = start({"unshare", "-rm", "true"}, folder / "err.txt");
  if (probe < 0 || waitFor(probe) != 0) {
    GTEST_SKIP() << "no user and mount namespace here: " << readFile(folder / "err.txt");
  }
  const Inputs inputs(folder / "in", 2);
  ASSERT_EQ(waitFor(start({YOMITAS_EXECUTABLE, "render", "--out", (folder / "plain").string(),
                           inputs.folder.string()},
                          folder / "err.txt")),
            0)
      << readFile(folder / "err.txt");
  for (const char* sync : {"--jobs=1", "--sync"}) {
    const fs::path out = folder / "out";
    fs::remove_all(out);
    fs::create_directories(out);
    std::ofstream(out / "I0.png") << "an old output, replaced";
    const std::string run = "mount -t tmpfs none /proc && exec \"$0\" render " + std::string(sync) +
                            " --out \"$1\" \"$2\"";
    ASSERT_EQ(waitFor(start({"unshare", "-rm", "sh", "-c", run, YOMITAS_EXECUTABLE, out.string(),
                             inputs.folder.string()},
                            folder / "err.txt")),
              0)
        << readFile(folder / "err.txt");
    std::vector<std::string> listed;
    for (const auto& entry : fs::directory_iterator(out)) {
      listed.push_back(entry.path().filename().string());
    }
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"I0.png", "I1.png"})) << sync;
    for (const char* name : {"I0.png", "I1.png"}) {
      EXPECT_TRUE(readFile(out / name) == readFile(folder / "plain" / name)) << sync << " " << name;
    }
  }
}

}  // namespace
}  // namespace yomitas::host
