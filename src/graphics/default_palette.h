// The driver's default analog palette, which GD_INIT loads into the live palette: one 12-bit
// word per colour index, green in bits 8-11, red in bits 4-7, blue in bits 0-3.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::graphics {

inline constexpr std::array<uint16_t, 16> kDefaultPalette = {
    0x000,  // 0 black
    0x00F,  // 1 blue
    0x0F0,  // 2 red
    0x0FF,  // 3 magenta
    0xF00,  // 4 green
    0xF0F,  // 5 cyan
    0xFF0,  // 6 yellow
    0xFFF,  // 7 white
    0x777,  // 8 grey
    0x00A,  // 9 dark blue
    0x0A0,  // 10 dark red
    0x0AA,  // 11 dark magenta
    0xA00,  // 12 dark green
    0xA0A,  // 13 dark cyan
    0xAA0,  // 14 dark yellow
    0xAAA,  // 15 light grey
};

}  // namespace yomitas::graphics
