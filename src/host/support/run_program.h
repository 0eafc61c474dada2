// One run of the program on a machine, as every front end and batch session starts it: the
// machine switched off and the program ending through DOS both end the run with a status.
#pragma once

#include <functional>

#include "platform/machine.h"

namespace yomitas::host {

// The program, run against the machine until it returns.
using Program = std::function<void(platform::Machine&)>;

// Runs the program: 0 when it returns or the machine is switched off, the DOS exit status when
// it ends through function 4Ch.
int runProgram(platform::Machine& machine, const Program& program);

}  // namespace yomitas::host
