// The one error type of the front ends: a failure of host set-up or host output (a directory that
// cannot be written, a missing display, a page that cannot be saved), with a message that says
// what and where. main() turns it into exit status 1.
#pragma once

#include <stdexcept>
#include <string>

namespace yomitas::host {

struct HostError : std::runtime_error {
  explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace yomitas::host
