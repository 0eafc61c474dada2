// Reads PNG files back in tests, through libpng's simplified API, as RGB or grey bytes, and the
// pixel density through its full reader.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace yomitas::testing {

struct PngPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;  // empty when the file could not be read
};

inline PngPixels readPng(const std::filesystem::path& path, bool grey) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    return {};
  image.format = grey ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB;
  PngPixels out{static_cast<int>(image.width), static_cast<int>(image.height), {}};
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr) == 0)
    return {};
  return out;
}

struct PngDensity {
  bool present = false;  // a pHYs chunk that libpng took (its CRC right)
  uint32_t x = 0;
  uint32_t y = 0;
  int unit = -1;
};

// The pHYs chunk as libpng's full reader finds it.
inline PngDensity readPngDensity(const std::filesystem::path& path) {
  PngDensity density;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr)
    return density;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_read_info(png, info);
    png_uint_32 x = 0;
    png_uint_32 y = 0;
    int unit = -1;
    if (png_get_pHYs(png, info, &x, &y, &unit) != 0)
      density = PngDensity{true, x, y, unit};
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return density;
}

}  // namespace yomitas::testing
