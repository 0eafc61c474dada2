// The composition root: builds every layer of the program over one machine, in dependency order,
// and runs the program's entry. Front ends and end-to-end tests build one System per run.
#pragma once

#include "platform/machine.h"

namespace yomitas::viewer {

class System {
 public:
  explicit System(platform::Machine& machine);
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Runs the program until it returns. PowerOff and ProcessExit pass through to the caller.
  void run();

 private:
  platform::Machine& machine_;
};

}  // namespace yomitas::viewer
