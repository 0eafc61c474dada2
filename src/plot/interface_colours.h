// The interface colours that plInit programs into palette entries 9 to 15, in the order it sets
// them; entries 0 to 8 keep the driver's defaults.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::plot {

struct InterfaceColour {
  int32_t index = 0;
  int32_t red = 0;  // 0..15 each
  int32_t green = 0;
  int32_t blue = 0;
};

inline constexpr std::array<InterfaceColour, 7> kInterfaceColours = {{
    {15, 15, 15, 15},  // white
    {9, 0, 0, 12},     // blue
    {10, 12, 0, 0},    // red
    {11, 12, 0, 12},   // magenta
    {12, 0, 11, 0},    // green
    {13, 0, 11, 11},   // cyan
    {14, 11, 11, 0},   // yellow
}};

}  // namespace yomitas::plot
