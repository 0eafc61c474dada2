// The page front end: the machine on the browser's clock, its screen on the page's canvas, its
// printer's pages shown on the page, the opening key script from the page's address. When the
// program ends the page says the machine is switched off, and the person may start it again.
#pragma once

#include "host/support/run_program.h"
#include "platform/machine.h"

namespace yomitas::host {

// Runs the program, and again each time the person starts the machine again; never returns.
[[noreturn]] void runPage(const platform::MachineSettings& settings, const Program& program);

}  // namespace yomitas::host
