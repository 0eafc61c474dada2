#include "viewer/system.h"

namespace yomitas::viewer {

System::System(platform::Machine& machine) : machine_(machine) {}

System::~System() = default;

void System::run() {
  // The program's layers are wired in here as they arrive; until then the machine idles until
  // it is switched off.
  for (;;) {
    machine_.idle();
  }
}

}  // namespace yomitas::viewer
