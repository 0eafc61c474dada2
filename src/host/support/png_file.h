// PNG files through libpng: the screen composites (RGB), screenshots and printed pages (grey).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace yomitas::host {

enum class PngFormat : uint8_t { kRgb, kGrey };

// The physical size of a pixel, written as the pHYs chunk: pixels per metre across and down.
struct PngPixelDensity {
  uint32_t across_per_metre = 0;
  uint32_t down_per_metre = 0;
};

// The bytes of a PNG file of width x height pixels, rows from the top, 3 bytes (RGB) or 1 byte
// per pixel. Throws HostError when libpng refuses them.
std::vector<uint8_t> encodePng(int width, int height, PngFormat format,
                               std::span<const uint8_t> pixels,
                               std::optional<PngPixelDensity> density = std::nullopt);

// Writes them to a file; throws HostError naming the file when it cannot be written.
void writePng(const std::filesystem::path& path, int width, int height, PngFormat format,
              std::span<const uint8_t> pixels,
              std::optional<PngPixelDensity> density = std::nullopt);

}  // namespace yomitas::host
