// The display window folded into a 256-entry table: entry i is the colour index for a sample of
// byte value i. Built once per window change, so drawing costs one look-up per sample.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace yomitas::viewer {

using DisplayLut = std::array<uint8_t, 256>;

// Fills lut for the window (level, width) spread over colourCount colours. Width 0 and negative
// widths are accepted: 0 makes every entry 0, a negative width inverts the map. Each product
// keeps the low 32 bits of its 64-bit integer, so windows far from the samples wrap.
void BuildDisplayLut(int32_t level, int32_t width, int32_t colourCount, DisplayLut& lut);

// The window's lower end: level - width / 2 (truncating), 0 when negative.
int32_t windowLow(int32_t level, int32_t width);

// out[k] = lut[in[k]].
void translateRow(const DisplayLut& lut, std::span<const uint8_t> in, std::span<uint8_t> out);

}  // namespace yomitas::viewer
