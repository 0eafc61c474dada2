// The call layer's line-style table: grLineStyle(n) selects entry n. Bit 15 of a style is the
// first pixel of a line; a 1 bit draws, a 0 bit leaves the pixel alone.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::graphics {

using LineStyle = uint16_t;

inline constexpr LineStyle kSolidStyle = 0xFFFF;

inline constexpr std::array<LineStyle, 11> kLineStyles = {
    0xAAAA,  // 0 every other pixel
    0x8080,  // 1 sparse dots
    0x8888,  // 2 dots
    0xCCCC,  // 3 short dashes
    0xF0F0,  // 4 dashes
    0xFCFC,  // 5 long dashes
    0xFFF0,  // 6 long dash, gap
    0xFFE4,  // 7 dash, dot
    0xFF9C,  // 8 dash, dash
    0xFF24,  // 9 dash, two dots
    0xFFFF,  // 10 solid
};

}  // namespace yomitas::graphics
