// The numeric coprocessor's results where C++ would leave them undefined: division by zero gives
// an infinity or NaN (all exceptions are masked), and converting a NaN, an infinity or a value
// outside the integer's range gives the integer-indefinite value (80000000h for 32 bits,
// 8000000000000000h for 64). The program relies on both (a display window of width 0), so they
// are emulated here, explicitly.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace yomitas::platform::x87 {

inline constexpr int32_t kIntegerIndefinite = std::numeric_limits<int32_t>::min();
inline constexpr int64_t kInteger64Indefinite = std::numeric_limits<int64_t>::min();

// a / b with IEEE results for b == 0: +-infinity, or NaN for 0 / 0.
inline double divide(double a, double b) {
  if (b == 0.0) {
    if (a == 0.0 || std::isnan(a)) {
      return std::numeric_limits<double>::quiet_NaN();
    }
    const bool negative = std::signbit(a) != std::signbit(b);
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  return a / b;
}

// Whether value, already an integer, fits a 32-bit integer.
inline bool fitsInt32(double value) {
  return value >= -2147483648.0 && value <= 2147483647.0;
}

// Conversion with truncation toward zero.
inline int32_t truncateToInt32(double value) {
  if (!std::isfinite(value)) {
    return kIntegerIndefinite;
  }
  const double whole = std::trunc(value);
  return fitsInt32(whole) ? static_cast<int32_t>(whole) : kIntegerIndefinite;
}

// Conversion to a 64-bit integer with truncation toward zero. 2^63 is exactly a double, so the
// range test is exact.
inline int64_t truncateToInt64(double value) {
  if (!std::isfinite(value)) {
    return kInteger64Indefinite;
  }
  const double whole = std::trunc(value);
  const bool fits = whole >= -9223372036854775808.0 && whole < 9223372036854775808.0;
  return fits ? static_cast<int64_t>(whole) : kInteger64Indefinite;
}

// The low 32 bits of a 64-bit integer, as a 32-bit store of it keeps them.
inline int32_t low32(int64_t value) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Conversion to the nearest integer, halves away from zero.
inline int32_t roundToInt32(double value) {
  if (!std::isfinite(value)) {
    return kIntegerIndefinite;
  }
  const double whole = std::round(value);
  return fitsInt32(whole) ? static_cast<int32_t>(whole) : kIntegerIndefinite;
}

// Rounding of a double to single precision, as a store to a 32-bit real does; values beyond
// the single range become infinities instead of undefined behaviour.
inline float toSingle(double value) {
  if (std::isfinite(value) &&
      std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) {
    const float infinity = std::numeric_limits<float>::infinity();
    return value < 0 ? -infinity : infinity;
  }
  return static_cast<float>(value);
}

}  // namespace yomitas::platform::x87
