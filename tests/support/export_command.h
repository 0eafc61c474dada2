// The built yomitas export run as a user's shell runs it, for the tests of the whole command:
// its exit status and what it wrote on standard output and standard error together.
#pragma once

#include <sys/wait.h>

#include <string>

#include "support/export_rig.h"

namespace yomitas::testing {

struct Outcome {
  int status = -1;
  std::string output;
};

// `yomitas export ARGUMENTS`, with prefix before it in the shell's line: an environment setting
// ("TZ=UTC0 ") or a change of folder ("cd DIR && ").
inline Outcome exportRun(const std::string& arguments, const std::string& prefix = "") {
  const auto result = runCommand(prefix + std::string(YOMITAS_EXECUTABLE) + " export " + arguments);
  return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.output};
}

}  // namespace yomitas::testing
