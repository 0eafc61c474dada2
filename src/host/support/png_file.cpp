#include "host/support/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

// The signature and the IHDR chunk, after which the pHYs chunk goes.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 13 + 4;
constexpr uint8_t kUnitMetre = 1;

void appendBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// The pHYs chunk: length, type, the two densities and the unit, and the CRC of type and data.
std::vector<uint8_t> physChunk(const PngPixelDensity& density) {
  std::vector<uint8_t> chunk;
  appendBigEndian(chunk, 9);
  for (const char c : {'p', 'H', 'Y', 's'}) {
    chunk.push_back(static_cast<uint8_t>(c));
  }
  appendBigEndian(chunk, density.across_per_metre);
  appendBigEndian(chunk, density.down_per_metre);
  chunk.push_back(kUnitMetre);
  const auto crc =
      crc32(crc32(0, nullptr, 0), chunk.data() + 4, static_cast<uInt>(chunk.size() - 4));
  appendBigEndian(chunk, static_cast<uint32_t>(crc));
  return chunk;
}

}  // namespace

std::vector<uint8_t> encodePng(int width, int height, PngFormat format,
                               std::span<const uint8_t> pixels,
                               std::optional<PngPixelDensity> density) {
  const int channels = format == PngFormat::kRgb ? 3 : 1;
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                              static_cast<std::size_t>(channels));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format == PngFormat::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // Room for the largest file these pixels can give, so that libpng compresses them once.
  std::vector<uint8_t> bytes(PNG_IMAGE_PNG_SIZE_MAX(image));
  png_alloc_size_t size = bytes.size();
  const int ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels.data(),
                                           width * channels, nullptr);
  if (ok == 0) {
    const std::string reason = image.message;
    png_image_free(&image);
    throw HostError(reason);
  }
  bytes.resize(size);
  if (density) {
    // The simplified writer has no pHYs of its own; the chunk may go anywhere before IDAT.
    const auto chunk = physChunk(*density);
    bytes.insert(bytes.begin() + kHeaderBytes, chunk.begin(), chunk.end());
  }
  return bytes;
}

void writePng(const std::filesystem::path& path, int width, int height, PngFormat format,
              std::span<const uint8_t> pixels, std::optional<PngPixelDensity> density) {
  std::vector<uint8_t> bytes;
  try {
    bytes = encodePng(width, height, format, pixels, density);
  } catch (const HostError& error) {
    throw HostError("cannot write " + path.string() + ": " + error.what());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
}

}  // namespace yomitas::host
