// The floating-point environment of plInit, through <cfenv>.
#include "plot/floating_point.h"

#include <cfenv>

namespace yomitas::plot {

void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
  std::feclearexcept(FE_ALL_EXCEPT);
#if defined(__GLIBC__)
  // A host library or a test may have enabled a trap; the program wants none.
  fedisableexcept(FE_ALL_EXCEPT);
#else
  // Without glibc's extension: the default environment has no traps; hold it with the flags clear.
  std::fenv_t environment;
  std::feholdexcept(&environment);
#endif
}

}  // namespace yomitas::plot
