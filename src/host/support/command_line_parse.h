// What the main command and `render` share in reading their arguments: a usage error of their
// own, and one way of reporting either kind of failure.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "host/support/exit_status.h"

namespace yomitas::host {

// A value CLI11 took but the command refuses; message says which and why.
struct UsageError {
  std::string message;
};

// Runs parse (CLI11's parsing and the checks after it). Returns nothing when it succeeded, or
// the status to end with: 0 after --help, the usage status after CLI11's or the command's error,
// which is written to err as "COMMAND: message" with the hint to --help.
template <typename Parse>
std::optional<int> parseOrReport(CLI::App& app, std::string_view command, std::ostream& out,
                                 std::ostream& err, Parse parse) {
  try {
    parse();
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? exit_status::kOk : exit_status::kUsage;
  } catch (const UsageError& e) {
    err << command << ": " << e.message << "\nRun with --help for more information.\n";
    return exit_status::kUsage;
  }
}

}  // namespace yomitas::host
