// The floating-point environment the whole program runs in: every exception masked, rounding to
// the nearest. A division by zero then gives an infinity or a NaN instead of stopping the program;
// the viewer's display window of width 0 relies on that.
#pragma once

namespace yomitas::plot {

// Rounds to the nearest and masks every floating-point exception (no trap stays enabled). The
// program's double arithmetic is IEEE double on SSE2, which gives the results of the 64-bit
// precision the program set on its coprocessor for every computation it makes; its conversions
// of an infinity or a NaN to an integer go through platform/x87.h, never through a bare cast.
void setFloatingPointEnvironment();

}  // namespace yomitas::plot
