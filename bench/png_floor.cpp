// The floors the render benches measure ours against, in one program linked as yomitas is (the
// C++ run-time inside, the same encoder and ISA-L):
//   png_floor IMAGE OUT.png          one image as a whole process: start, read the 65,536 bytes
//                                    of the image, compose a 640 x 400 palette picture of it
//                                    (16 greys at the left, as the viewer's screen has it) and
//                                    deflate it as the screen dumps are, write the PNG
//   png_floor --copy IMAGE OUT       start, read the image and write its bytes: the process and
//                                    its kernel calls alone
//   png_floor --deflate IMAGE N      deflate the 256 x 256 picture's rows (a filter byte and 256
//                                    bytes each, as render --picture writes it) with ISA-L N
//                                    times in this process and print the CPU nanoseconds of one
//   png_floor --files IMAGE DIR N    write the picture's PNG into N new files in DIR (create,
//                                    write, close) and print the CPU nanoseconds of one file
// Exits 1 when the image cannot be read or a file cannot be written, 2 on a wrong command line.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/screen/screen_png.h"
#include "host/support/deflate.h"

namespace {

constexpr std::size_t kImageBytes = 256 * 256;

std::vector<char> readImage(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The picture at the screen's left, in 16 grey sources, the rest of the screen source 0.
std::string picturePng(const std::vector<char>& image) {
  std::array<uint32_t, 24> colours{};
  for (uint32_t k = 0; k < 16; ++k) {
    colours[k] = k * 0x111111u;
  }
  yomitas::host::PaletteImage png(640, 400);
  std::array<uint8_t, 640> row{};
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 256; ++x) {
      row[static_cast<std::size_t>(x)] =
          y < 256 ? static_cast<uint8_t>(image[static_cast<std::size_t>(y * 256 + x)]) >> 4 : 0;
    }
    png.addSourceRow(row, colours);
  }
  return png.png();
}

// The 256 x 256 picture's rows as a PNG's image data holds them before deflate, unfiltered.
std::vector<uint8_t> pictureRows(const std::vector<char>& image) {
  std::vector<uint8_t> rows;
  rows.reserve(256 * 257);
  for (std::size_t y = 0; y < 256; ++y) {
    rows.push_back(0);
    rows.insert(rows.end(), image.begin() + static_cast<std::ptrdiff_t>(y * 256),
                image.begin() + static_cast<std::ptrdiff_t>(y * 256 + 256));
  }
  return rows;
}

bool writeFile(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return false;
  }
  const bool written =
      ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && written;
}

long long cpuNanoseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc > 1 ? argv[1] : "";
  const bool plain = argc == 3 && !mode.starts_with("--");
  if (!plain && !(argc == 4 && (mode == "--copy" || mode == "--deflate")) &&
      !(argc == 5 && mode == "--files")) {
    return 2;
  }
  const std::vector<char> image = readImage(argv[plain ? 1 : 2]);
  if (image.size() < kImageBytes) {
    return 1;
  }
  if (plain) {
    return writeFile(argv[2], picturePng(image)) ? 0 : 1;
  }
  if (mode == "--copy") {
    return writeFile(argv[3], std::string_view(image.data(), image.size())) ? 0 : 1;
  }
  const long count = std::stol(argv[argc - 1]);
  if (count <= 0) {
    return 2;
  }
  long long start = 0;
  if (mode == "--deflate") {
    const std::vector<uint8_t> rows = pictureRows(image);
    start = cpuNanoseconds();
    std::size_t bytes = 0;
    for (long k = 0; k < count; ++k) {
      bytes += yomitas::host::zlibStream(rows).size();
    }
    if (bytes == 0) {
      return 1;
    }
  } else {
    const std::string png = picturePng(image);
    start = cpuNanoseconds();
    for (long k = 0; k < count; ++k) {
      if (!writeFile(std::string(argv[3]) + "/f" + std::to_string(k) + ".png", png)) {
        return 1;
      }
    }
  }
  std::printf("%lld\n", (cpuNanoseconds() - start) / count);
  return 0;
}
