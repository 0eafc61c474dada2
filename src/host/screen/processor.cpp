#include "host/screen/processor.h"

#if defined(__x86_64__)
// glibc's header declares its tests with C's _Bool, which GCC takes in C++ and clang does not;
// a clang build (the fuzz harnesses) asks the processor itself.
#if !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif
#endif

namespace yomitas::host {

bool processorHasAvx2() {
#if defined(__x86_64__) && defined(CPU_FEATURE_ACTIVE)
  return CPU_FEATURE_ACTIVE(AVX2);
#elif defined(__x86_64__)
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

}  // namespace yomitas::host
