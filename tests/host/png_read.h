// Reads PNG files back in tests, through libpng's simplified API, as RGB or grey bytes.
#pragma once

#include <png.h>

#include <cstdint>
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

}  // namespace yomitas::testing
