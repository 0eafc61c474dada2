// Cuts the colour bar out of a screen dump of the viewer and lays its 16 patches side by side as
// a strip of square swatches in a thin grey border: the README's picture of a colour scale, taken
// from what the program itself put on the screen. Usage: colour_strip SCREEN.png STRIP.png
//
// The bar stands left of the picture, at plot x 101 to 131; patch c spans plot y 71 + 16c to
// 87 + 16c (y upwards from the bottom of the 400-row screen), the higher patch drawn over the
// shared row. A patch that is not one colour means the screen is not the one expected, and the
// strip is refused rather than drawn from the wrong pixels.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 400;
constexpr int kPatches = 16;
constexpr int kBarLeft = 101;
constexpr int kBarRight = 131;
constexpr int kBarBottom = 71;
constexpr int kPatchStep = 16;
constexpr int kSwatchPx = 24;
constexpr int kBorderPx = 1;  // mid grey, so that the white swatch shows on a white page
constexpr uint8_t kBorderLevel = 128;

using Rgb = std::array<uint8_t, 3>;

struct Screen {
  std::vector<uint8_t> rgb;

  // Plot coordinates: y counts up from the bottom row.
  Rgb at(int x, int y) const {
    const std::size_t offset = (static_cast<std::size_t>(kScreenHeight - 1 - y) * kScreenWidth +
                                static_cast<std::size_t>(x)) *
                               3;
    return {rgb[offset], rgb[offset + 1], rgb[offset + 2]};
  }
};

bool readScreen(const char* path, Screen& screen) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path) == 0) {
    return false;
  }
  image.format = PNG_FORMAT_RGB;
  if (image.width != kScreenWidth || image.height != kScreenHeight) {
    png_image_free(&image);
    return false;
  }
  screen.rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, screen.rgb.data(), 0, nullptr) != 0;
}

// The patch's colour, or false when its inside (without the rows it shares) is not one colour.
bool patchColour(const Screen& screen, int patch, Rgb& colour) {
  const int bottom = kBarBottom + patch * kPatchStep + 1;
  const int top = bottom + kPatchStep - 2;
  colour = screen.at(kBarLeft, bottom);
  for (int y = bottom; y <= top; ++y) {
    for (int x = kBarLeft; x <= kBarRight; ++x) {
      if (screen.at(x, y) != colour) {
        return false;
      }
    }
  }
  return true;
}

bool writeStrip(const char* path, const std::array<Rgb, kPatches>& colours) {
  constexpr int width = kPatches * kSwatchPx + 2 * kBorderPx;
  constexpr int height = kSwatchPx + 2 * kBorderPx;
  constexpr Rgb border = {kBorderLevel, kBorderLevel, kBorderLevel};
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool inside =
          x >= kBorderPx && x < width - kBorderPx && y >= kBorderPx && y < height - kBorderPx;
      const Rgb& colour =
          inside ? colours[static_cast<std::size_t>((x - kBorderPx) / kSwatchPx)] : border;
      rgb.insert(rgb.end(), colour.begin(), colour.end());
    }
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: colour_strip SCREEN.png STRIP.png\n");
    return 2;
  }
  Screen screen;
  if (!readScreen(argv[1], screen)) {
    std::fprintf(stderr, "colour_strip: %s is not a 640 x 400 PNG that can be read\n", argv[1]);
    return 1;
  }
  std::array<Rgb, kPatches> colours{};
  for (int patch = 0; patch < kPatches; ++patch) {
    if (!patchColour(screen, patch, colours[static_cast<std::size_t>(patch)])) {
      std::fprintf(stderr, "colour_strip: %s: patch %d of the colour bar is not one colour\n",
                   argv[1], patch);
      return 1;
    }
  }
  if (!writeStrip(argv[2], colours)) {
    std::fprintf(stderr, "colour_strip: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
