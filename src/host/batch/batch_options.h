// What the batch commands' command lines share: the number of jobs (a decimal whole number, by
// default one per processor), and one way of printing CLI11's messages, each starting with the
// command's name.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace CLI {
class App;
}

namespace yomitas::host {

inline constexpr unsigned kMostJobs = 256;

// One job per processor, at most kMostJobs.
unsigned defaultJobs();

// --jobs N: digits only, 1 to kMostJobs; throws UsageError saying so otherwise.
unsigned jobsValue(const std::string& text);

// Runs parse (CLI11's parsing and the checks after it) as parseOrReport does, with every message
// on err starting with "COMMAND: ", CLI11's own ones too (they name only the option). Nothing when
// the command is to run, else the status to end with.
std::optional<int> parseBatchCommand(CLI::App& app, std::string_view command, std::ostream& out,
                                     std::ostream& err, const std::function<void()>& parse);

}  // namespace yomitas::host
