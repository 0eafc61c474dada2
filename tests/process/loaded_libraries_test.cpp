// The yomitas executable as a whole process: a headless run maps neither SDL2 nor cairo, and a
// render loads cairo only for its hard copy. Neither, nor export of PNG or CSV, ever loads the
// export formats' libraries (DCMTK, NIfTI, libtiff), which only the export helper links. The
// headless run reads its key script from a pipe that the test holds open, so the child waits there
// with every library it was started with mapped (it has blocked its termination signals by then,
// which is how the test knows main is running); its /proc/PID/maps is read then, and the script
// sent.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/blocked_signals.h"
#include "support/read_file.h"
#include "support/test_folder.h"

extern char** environ;

namespace yomitas {
namespace {

namespace fs = std::filesystem;

using yomitas::testing::readFile;

// The libraries a file-backed mapping of the process comes from, one path per line.
std::vector<std::string> mappedLibraries(const std::string& maps) {
  std::vector<std::string> libraries;
  std::size_t at = 0;
  while (at < maps.size()) {
    const std::size_t end = maps.find('\n', at);
    const std::string line = maps.substr(at, end - at);
    const std::size_t slash = line.find('/');
    if (slash != std::string::npos && line.find(".so", slash) != std::string::npos) {
      libraries.push_back(line.substr(slash));
    }
    at = end == std::string::npos ? maps.size() : end + 1;
  }
  return libraries;
}

// The libraries of the export formats, which a viewer's or a render's start never needs, and
// DCMTK's network module, which only sending to an archive needs.
constexpr const char* kExportLibraries[] = {"libdcmdata", "libofstd", "libniftiio", "libtiff",
                                            "libdcmnet"};

TEST(Process, HeadlessRunMapsNeitherSdlNorCairo) {
  const testing::TestFolder folder("yomitas-process");
  const fs::path& dir = folder.path();
  const fs::path out = dir / "out";
  fs::create_directories(out);
  std::vector<std::string> args = {YOMITAS_EXECUTABLE, "--headless", "--keys", "-", "--out",
                                   out.string()};
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int script[2] = {-1, -1};
  ASSERT_EQ(pipe2(script, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, script[0], STDIN_FILENO);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(script[0]);

  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!testing::blocksSignal(pid, SIGTERM, YOMITAS_EXECUTABLE) &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const std::string maps = readFile("/proc/" + std::to_string(pid) + "/maps");
  const std::string keys = "SNAP start\n";
  EXPECT_EQ(write(script[1], keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  close(script[1]);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const auto libraries = mappedLibraries(maps);
  bool png_mapped = false;
  for (const auto& library : libraries) {
    EXPECT_EQ(library.find("libSDL2"), std::string::npos) << library;
    EXPECT_EQ(library.find("libcairo"), std::string::npos) << library;
    EXPECT_EQ(library.find("libX11"), std::string::npos) << library;
    for (const char* format_library : kExportLibraries) {
      EXPECT_EQ(library.find(format_library), std::string::npos) << library;
    }
    png_mapped = png_mapped || library.find("libpng") != std::string::npos;
  }
  EXPECT_TRUE(png_mapped) << "the maps were read while the run waited for its script:\n" << maps;
  EXPECT_TRUE(fs::exists(out / "start.png"));
}

// The shared objects the dynamic loader loads for a whole run of the executable, dlopen()ed ones
// included, as its own LD_DEBUG=files report names them.
std::string loadedObjects(const std::vector<std::string>& arguments, const fs::path& report,
                          int expected_status = 0) {
  std::vector<std::string> args = {YOMITAS_EXECUTABLE};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + report.string()};
  std::vector<char*> env;
  for (auto& variable : variables)
    env.push_back(variable.data());
  env.push_back(nullptr);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()), 0);
  int status = -1;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected_status) << status;
  // The loader appends the process id to the file's name.
  return readFile(report.string() + "." + std::to_string(pid));
}

// A render loads cairo only to print, and SDL2 never.
TEST(Process, RenderLoadsCairoOnlyForTheHardCopyAndNeverSdl) {
  const testing::TestFolder folder("yomitas-process");
  const fs::path& dir = folder.path();
  const std::string image = (fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA/CT01.IMG").string();
  const std::string out = (dir / "out").string();
  const std::string plain =
      loadedObjects({"render", "--jobs", "2", "--out", out, image}, dir / "plain");
  EXPECT_NE(plain.find("libpng"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("libcairo"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("libSDL2"), std::string::npos) << plain;
  for (const char* format_library : kExportLibraries) {
    EXPECT_EQ(plain.find(format_library), std::string::npos) << plain;
  }
  const std::string printed =
      loadedObjects({"render", "--hard-copy", "--out", out, image}, dir / "printed");
  EXPECT_NE(printed.find("libcairo"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("libSDL2"), std::string::npos) << printed;
  EXPECT_TRUE(fs::exists(dir / "out/CT01.page.pdf"));
}

// Export writes PNG, CSV and the summary in the yomitas process, which loads none of the other
// formats' libraries for them; DICOM is written by the helper it execs, which does.
TEST(Process, ExportLoadsTheFormatsLibrariesOnlyInItsHelper) {
  const testing::TestFolder folder("yomitas-process");
  const fs::path& dir = folder.path();
  const std::string image = (fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA/CT01.IMG").string();
  const std::string out = (dir / "out").string();
  for (const char* format : {"png", "csv"}) {
    const std::string plain = loadedObjects(
        {"export", "--format", format, "--summary", (dir / "s.csv").string(), "--out", out, image},
        dir / format);
    EXPECT_NE(plain.find("libpng"), std::string::npos) << plain;
    for (const char* format_library : kExportLibraries) {
      EXPECT_EQ(plain.find(format_library), std::string::npos) << format << "\n" << plain;
    }
  }
  EXPECT_TRUE(fs::exists(dir / "out/CT01.png"));
  const std::string dicom =
      loadedObjects({"export", "--format", "dicom", "--out", out, image}, dir / "dicom");
  EXPECT_NE(dicom.find("libdcmdata"), std::string::npos) << dicom;
  EXPECT_EQ(dicom.find("libdcmnet"), std::string::npos) << dicom;
  EXPECT_TRUE(fs::exists(dir / "out/CT01.dcm"));
}

// Sending is done by a helper of its own, the one that loads DCMTK's network module; a peer that
// refuses at once is enough to see what it loads.
TEST(Process, ExportLoadsTheNetworkModuleOnlyToSend) {
  const testing::TestFolder folder("yomitas-process");
  const fs::path& dir = folder.path();
  const std::string image = (fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA/CT01.IMG").string();
  // A bound socket that does not listen keeps its port and refuses every connection.
  const int peer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(peer, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(::getsockname(peer, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string target = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const std::string sending = loadedObjects(
      {"export", "--format", "dicom", "--send", target, "--out", (dir / "out").string(), image},
      dir / "sending", 4);
  ::close(peer);
  EXPECT_NE(sending.find("libdcmnet"), std::string::npos) << sending;
}

}  // namespace
}  // namespace yomitas
