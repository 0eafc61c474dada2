/*
 * Turns the two exceptions that unwind a running program, power-off and process exit, into a plain
 * status; any other exception passes through to the caller.
 */
#include "host/support/run_program.h"

#include "host/support/exit_status.h"

namespace yomitas::host {

int runProgram(platform::Machine& machine, const Program& program) {
  try {
    program(machine);
  } catch (const platform::PowerOff&) {
    return exit_status::kOk;
  } catch (const platform::ProcessExit& exit) {
    return exit.status;
  }
  return exit_status::kOk;
}

}  // namespace yomitas::host
