// What the processor offers the screen's pixel loops beyond the x86-64 baseline.
#pragma once

namespace yomitas::host {

// Whether the processor (and the system) runs AVX2 code; read from glibc's record of the
// processor made at start-up, not with cpuid, which a virtual machine traps.
bool processorHasAvx2();

}  // namespace yomitas::host
