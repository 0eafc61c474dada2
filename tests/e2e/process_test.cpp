// The yomitas executable as a whole process: a headless run maps neither SDL2 nor cairo. The run's
// final.idx.pgm is a FIFO here, larger than a pipe holds, so the child stops while writing it,
// after the program has run and the SNAP is written; its /proc/PID/maps is read then, and the FIFO
// drained.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace yomitas {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path freshDirectory() {
  std::string pattern = (fs::temp_directory_path() / "yomitas-process-XXXXXX").string();
  return mkdtemp(pattern.data());
}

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

TEST(Process, HeadlessRunMapsNeitherSdlNorCairo) {
  const fs::path dir = freshDirectory();
  const fs::path out = dir / "out";
  fs::create_directories(out);
  std::ofstream(dir / "keys.txt") << "SNAP start\n";
  ASSERT_EQ(mkfifo((out / "final.idx.pgm").c_str(), 0600), 0);

  std::vector<std::string> args = {
      YOMITAS_BINARY, "--headless", "--keys", (dir / "keys.txt").string(), "--out", out.string()};
  std::vector<char*> argv;
  for (auto& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);

  const int fifo = open((out / "final.idx.pgm").c_str(), O_RDONLY);  // waits for the child's open
  ASSERT_GE(fifo, 0);
  const std::string maps = readFile("/proc/" + std::to_string(pid) + "/maps");
  char buffer[4096];
  while (read(fifo, buffer, sizeof buffer) > 0) {
  }
  close(fifo);
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  const auto libraries = mappedLibraries(maps);
  bool png_mapped = false;
  for (const auto& library : libraries) {
    EXPECT_EQ(library.find("libSDL2"), std::string::npos) << library;
    EXPECT_EQ(library.find("libcairo"), std::string::npos) << library;
    png_mapped = png_mapped || library.find("libpng") != std::string::npos;
  }
  EXPECT_TRUE(png_mapped) << "the maps were read while the run was writing its dumps:\n" << maps;
  EXPECT_TRUE(fs::exists(out / "start.png"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace yomitas
