// Reading one .IMG through ReadImage (DOS open, four 16,384-byte reads into the staging buffer,
// close, the copy into the count image and the maximum) next to a plain open/read(2)/close of the
// same file from the page cache; and building the display lookup table.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_filesystem.h"
#include "platform/memory.h"
#include "viewer/display_lut.h"
#include "viewer/image_file.h"

namespace {

namespace fs = std::filesystem;
using yomitas::viewer::kImageBytes;

// A drive directory with one image in it, made for the run and removed after it.
struct ImageDrive {
  ImageDrive() {
    std::string pattern = (fs::temp_directory_path() / "imgbench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::vector<char> bytes(kImageBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = static_cast<char>(i * 31 % 251);
    std::ofstream(root / "CT01.IMG", std::ios::binary).write(bytes.data(), kImageBytes);
  }
  ~ImageDrive() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

void BM_ReadImage(benchmark::State& state) {
  ImageDrive drive;
  yomitas::platform::Memory memory;
  yomitas::platform::DosFileSystem dos({{'A', drive.root}}, memory, [] { return uint8_t{3}; });
  yomitas::viewer::ImageFile file(dos);
  yomitas::viewer::CountImage image{};
  std::string path = "A:\\CT01.IMG";
  path.resize(50, ' ');
  const std::span<const uint8_t> text(reinterpret_cast<const uint8_t*>(path.data()), path.size());
  int32_t max_count = 0;
  int32_t status = 0;
  for (auto _ : state) {
    file.ReadImage(text, image, max_count, status);
    benchmark::DoNotOptimize(image.data());
  }
  if (status != 0)
    state.SkipWithError("ReadImage failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_ReadImage);

void BM_PlainRead(benchmark::State& state) {
  ImageDrive drive;
  const std::string path = (drive.root / "CT01.IMG").string();
  std::vector<uint8_t> buffer(kImageBytes);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t total = 0;
    while (total < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + total, buffer.size() - total);
      if (n <= 0)
        break;
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kImageBytes);
}
BENCHMARK(BM_PlainRead);

void BM_BuildDisplayLut(benchmark::State& state) {
  yomitas::viewer::DisplayLut lut{};
  int32_t level = 100;
  for (auto _ : state) {
    yomitas::viewer::BuildDisplayLut(level, 50, 16, lut);
    benchmark::DoNotOptimize(lut.data());
    level = level == 100 ? 101 : 100;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildDisplayLut);

}  // namespace

BENCHMARK_MAIN();
