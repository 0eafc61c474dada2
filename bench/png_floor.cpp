// The floor of one image rendered as a whole process: start, read the 65,536 bytes of an image,
// and write a 640 x 400 palette PNG of it through the same encoder as the screen dumps, with no
// machine and no program. bench/render_bench.sh times it beside `yomitas render`.
//   png_floor IMAGE OUT.png
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "host/screen/screen_png.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<char> image((std::istreambuf_iterator<char>(in)), {});
  if (image.size() < 256 * 256) {
    return 1;
  }
  // The picture at the screen's left, in 16 grey sources, the rest of the screen source 0.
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
  std::ofstream(argv[2], std::ios::binary) << png.png();
  return 0;
}
