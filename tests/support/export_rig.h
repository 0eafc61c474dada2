// What the export writers' tests share: a synthetic image whose four corners differ (so that a
// flip or a transposition shows), a folder of the test's own, writing an encoder's bytes as the
// export command does, and running a checker.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/export/formats/source_image.h"
#include "host/support/replace_file.h"

namespace yomitas::testing {

// Top-left 11, top-right 22, bottom-left 33, bottom-right 44; elsewhere x + 2y + seed, modulo
// 251, so that rows and columns all differ.
inline viewer::CountImage cornerImage(int seed = 0) {
  viewer::CountImage image{};
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      image[static_cast<std::size_t>(256 * y + x)] = static_cast<uint8_t>((x + 2 * y + seed) % 251);
    }
  }
  image[0] = 11;
  image[255] = 22;
  image[255 * 256] = 33;
  image[255 * 256 + 255] = 44;
  return image;
}

// An image of the folder "scans", its path's text the path itself.
inline exporting::SourceImage sourceOf(const viewer::CountImage& samples,
                                       std::string path = "scans/CT01.IMG",
                                       std::string dos_name = "CT01.IMG") {
  return {samples, path, dos_name, "scans", {1700000000, 0}, 65536, path, "scans"};
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "yomitas-export-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~ScratchFolder() { std::filesystem::remove_all(path_); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A new file that takes the name once whole, as every output of the command is written.
inline void writeOutput(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  host::replaceFile(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

inline void writeBytes(const std::filesystem::path& path, const viewer::CountImage& image) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()),
            static_cast<std::streamsize>(image.size()));
}

struct CommandResult {
  int status = -1;
  std::string output;  // standard output and standard error together
};

inline CommandResult runCommand(const std::string& command) {
  CommandResult result;
  std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    return result;
  }
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    result.output.append(buffer, count);
  }
  result.status = ::pclose(pipe);
  return result;
}

}  // namespace yomitas::testing
