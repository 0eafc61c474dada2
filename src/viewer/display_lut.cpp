#include "viewer/display_lut.h"

#include <algorithm>
#include <cassert>

#include "platform/x87.h"

namespace yomitas::viewer {

int32_t windowLow(int32_t level, int32_t width) {
  // The machine's 32-bit subtraction wraps, and the wrapped difference is what is tested for a
  // negative value: level 2147483647 with width -2 gives 0, not -2147483648.
  const auto low =
      static_cast<int32_t>(static_cast<uint32_t>(level) - static_cast<uint32_t>(width / 2));
  return low < 0 ? 0 : low;
}

void BuildDisplayLut(int32_t level, int32_t width, int32_t colourCount, DisplayLut& lut) {
  namespace x87 = platform::x87;
  const int32_t low = windowLow(level, width);
  // f is stored as a 32-bit real; the product is formed in double from it, which is exact for
  // these operands (a float product would round entry 25 of level 10, width 100 up to 4).
  const float f = x87::toSingle(x87::divide(colourCount, width));
  const int64_t top = int64_t{colourCount} - 1;
  for (int i = 0; i < 256; ++i) {
    const double t = static_cast<double>(int64_t{i} - low) * static_cast<double>(f);
    // The product goes through a 64-bit integer of which the low 32 bits are kept: a finite
    // product beyond the 32-bit range wraps, and a non-finite one (width 0) gives 0.
    int64_t v = x87::low32(x87::truncateToInt64(t));
    if (v < 0)
      v = 0;
    if (v > top)
      v = top;
    lut[static_cast<std::size_t>(i)] = static_cast<uint8_t>(v & 0xFF);
  }
}

void translateRow(const DisplayLut& lut, std::span<const uint8_t> in, std::span<uint8_t> out) {
  assert(out.size() >= in.size());
  // Eight lookups to a step: the loop's own counting is otherwise half of its work.
  std::size_t k = 0;
  for (; k + 8 <= in.size(); k += 8) {
#pragma GCC unroll 8
    for (std::size_t j = 0; j < 8; ++j) {
      out[k + j] = lut[in[k + j]];
    }
  }
  for (; k < in.size(); ++k) {
    out[k] = lut[in[k]];
  }
}

}  // namespace yomitas::viewer
