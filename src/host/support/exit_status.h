// The statuses a yomitas process ends with, shared by the viewer's front ends and the batch
// commands; --help and the README list them.
#pragma once

namespace yomitas::host::exit_status {

inline constexpr int kOk = 0;              // the program ended, or the machine was switched off
inline constexpr int kFailure = 1;         // anything else, with a message saying what and where
inline constexpr int kUsage = 2;           // a bad command line or a malformed key script
inline constexpr int kMachineRefused = 3;  // the program's machine test refused this machine
inline constexpr int kSomeFailed = 4;      // a batch command could not do one of its images

}  // namespace yomitas::host::exit_status
