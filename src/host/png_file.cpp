/*
 * Hands the pixels to libpng's simplified write API in one call and turns a failure into a
 * HostError carrying libpng's own message.
 */
#include "host/png_file.h"

#include <png.h>

#include <cassert>
#include <string>

#include "host/host_error.h"

namespace yomitas::host {

void writePng(const std::filesystem::path& path, int width, int height, PngFormat format,
              std::span<const uint8_t> pixels) {
  const int channels = format == PngFormat::kRgb ? 3 : 1;
  // Rows are packed without padding: a 10 x 2 RGB image takes exactly 60 bytes. With NDEBUG
  // defined nothing checks this.
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(channels));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format == PngFormat::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // The stride counts components, here one byte each.
  const int ok =
      png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), width * channels, nullptr);
  if (ok == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw HostError("cannot write " + path.string() + ": " + reason);
  }
}

}  // namespace yomitas::host
