// PNG files through libpng: the screen composites (RGB), screenshots and printed pages (grey).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace yomitas::host {

enum class PngFormat : uint8_t { kRgb, kGrey };

// Writes width x height pixels, rows from the top, 3 bytes (RGB) or 1 byte per pixel. Throws
// HostError naming the file when it cannot be written.
void writePng(const std::filesystem::path& path, int width, int height, PngFormat format,
              std::span<const uint8_t> pixels);

}  // namespace yomitas::host
