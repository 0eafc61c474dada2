// The five colour scales: for each palette entry 0..15 its red, green and blue level (0..15) in
// scale 1 (grey) to 5. Entry 0 is black and entry 15 white in every scale, so what is drawn in
// colour 15 (frame, scale, maximum line) stays white whichever scale is loaded.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::viewer {

struct Rgb {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

inline constexpr int kScaleCount = 5;
inline constexpr int kScaleEntries = 16;

// kColourScales[entry][scale - 1].
inline constexpr std::array<std::array<Rgb, kScaleCount>, kScaleEntries> kColourScales = {{
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},                 // 0
    {{{1, 1, 1}, {0, 0, 7}, {4, 0, 0}, {0, 3, 0}, {0, 0, 6}}},                 // 1
    {{{2, 2, 2}, {0, 0, 9}, {6, 0, 0}, {0, 4, 0}, {0, 0, 8}}},                 // 2
    {{{3, 3, 3}, {0, 0, 12}, {8, 0, 0}, {0, 5, 0}, {0, 0, 10}}},               // 3
    {{{4, 4, 4}, {0, 0, 15}, {10, 0, 0}, {0, 6, 0}, {0, 1, 12}}},              // 4
    {{{5, 5, 5}, {0, 7, 0}, {12, 1, 0}, {0, 7, 0}, {0, 2, 14}}},               // 5
    {{{6, 6, 6}, {0, 9, 0}, {14, 2, 0}, {1, 8, 0}, {0, 4, 15}}},               // 6
    {{{7, 7, 7}, {0, 10, 0}, {15, 4, 0}, {2, 10, 0}, {0, 6, 15}}},             // 7
    {{{8, 8, 8}, {0, 12, 0}, {15, 6, 0}, {4, 12, 0}, {0, 8, 15}}},             // 8
    {{{9, 9, 9}, {2, 15, 0}, {15, 8, 0}, {6, 13, 0}, {0, 10, 15}}},            // 9
    {{{10, 10, 10}, {10, 15, 0}, {15, 10, 0}, {7, 14, 0}, {2, 11, 15}}},       // 10
    {{{11, 11, 11}, {15, 0, 0}, {15, 12, 0}, {8, 15, 0}, {3, 13, 15}}},        // 11
    {{{12, 12, 12}, {12, 0, 0}, {15, 13, 6}, {11, 15, 3}, {5, 15, 15}}},       // 12
    {{{13, 13, 13}, {10, 0, 0}, {15, 14, 8}, {13, 15, 6}, {9, 15, 15}}},       // 13
    {{{14, 14, 14}, {7, 0, 0}, {15, 15, 11}, {15, 15, 10}, {12, 15, 15}}},     // 14
    {{{15, 15, 15}, {15, 15, 15}, {15, 15, 15}, {15, 15, 15}, {15, 15, 15}}},  // 15
}};

}  // namespace yomitas::viewer
