// The harnesses run one machine for every input instead of building one each time (a new machine
// maps and unmaps a megabyte of memory, which costs more than most runs). This guard resets it
// as the run ends, once the layers built over it are gone: whatever the run made inside the
// machine is freed within the same run, so libFuzzer sees no more allocations than frees and
// does not run the input a second time looking for a leak. The next input starts on a machine
// as freshly built.
#pragma once

#include "platform/machine.h"

namespace yomitas::fuzz {

class ResetAfterRun {
 public:
  explicit ResetAfterRun(platform::Machine& machine) : machine_(machine) {}
  ~ResetAfterRun() { machine_.reset(); }
  ResetAfterRun(const ResetAfterRun&) = delete;
  ResetAfterRun& operator=(const ResetAfterRun&) = delete;

 private:
  platform::Machine& machine_;
};

}  // namespace yomitas::fuzz
