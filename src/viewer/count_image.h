// The count image: 256 rows of 256 one-byte samples, sample (x, y) at 256 * y + x, row 0 at the
// top of the picture. One instance lives for the whole run and every image read replaces it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yomitas::viewer {

inline constexpr std::size_t kImageSide = 256;
inline constexpr std::size_t kImageBytes = kImageSide * kImageSide;

using CountImage = std::array<uint8_t, kImageBytes>;

}  // namespace yomitas::viewer
