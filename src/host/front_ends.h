// The two ways to run the program on the stand-in machine: in a window on real time, or headless
// from a key script on a virtual clock. Each builds the machine from the options, connects the
// printer outputs, runs the program and answers the status the process ends with.
#pragma once

#include <functional>
#include <iosfwd>

#include "host/options.h"
#include "platform/machine.h"

namespace yomitas::host {

// The program, run against the machine until it returns.
using Program = std::function<void(platform::Machine&)>;

platform::MachineSettings machineSettings(const HostOptions& options);

// Runs the program: 0 when it returns or the machine is switched off, the DOS exit status when
// it ends through function 4Ch.
int runProgram(platform::Machine& machine, const Program& program);

// Reads and checks the key script first, from a file or from the descriptor standard_input (a
// malformed one gives status 2 and a message on err with its line and column); writes final.*
// into --out however the run ends, SIGTERM and SIGINT too, even while the script is read. Throws
// HostError on failures of input or output.
int runHeadless(const HostOptions& options, const Program& program, int standard_input,
                std::ostream& err);

// When the program ends with a status other than 0 (the machine test's refusal), what it left on
// the text screen is written to err. Throws HostError when there is no display.
int runWindow(const HostOptions& options, const Program& program, std::ostream& err);

}  // namespace yomitas::host
