// The machine's 32-bit integer addition, which wraps where C++'s signed addition would be
// undefined. The program relies on it where a coordinate plus the integer-indefinite value (a
// display window of width 0) must give the machine's result.
#pragma once

#include <cstdint>

namespace yomitas::platform {

// a + b with the 32-bit wrap of the machine's addition.
constexpr int32_t wrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace yomitas::platform
