// What the batch commands' command lines share: the number of jobs (a decimal whole number, by
// default one per processor), and one way of printing CLI11's messages, each starting with the
// command's name.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

namespace yomitas::host {

inline constexpr unsigned kMostJobs = 256;

// One job per processor, at most kMostJobs.
unsigned defaultJobs();

// --jobs N: digits only, 1 to kMostJobs; throws UsageError saying so otherwise.
unsigned jobsValue(const std::string& text);

// Writes text to err with "COMMAND: " before it where CLI11 wrote only the option.
void writePrefixed(std::ostream& err, std::string_view command, const std::string& text);

}  // namespace yomitas::host
