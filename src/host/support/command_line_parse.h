// What the main command and `render` share in reading their arguments: a usage error of their
// own, one way of reporting either kind of failure, and the two ways their options are printed:
// --help wrapped to 80 columns, and the man page's OPTIONS in roff (the hidden --help-roff), both
// from the one table CLI11 holds.
#pragma once

#include <CLI/CLI.hpp>

#include <memory>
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

// Options as "  --name TYPE" and their text beside it from column 30, wrapped to 80 columns; a
// name too long for that column has its text on the lines below it.
class WrappedHelp : public CLI::Formatter {
 public:
  static constexpr std::size_t kTextColumn = 30;
  static constexpr std::size_t kWidth = 80;

  std::string make_option(const CLI::Option* option, bool is_positional) const override;
};

// Each option as a roff tagged paragraph (.TP), its name in bold; nothing else of the help.
class RoffOptions : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
  std::string make_option(const CLI::Option* option, bool is_positional) const override;
};

// Prints help through WrappedHelp, and adds the hidden --help-roff, which prints RoffOptions.
void useOurHelp(CLI::App& app);

// Text wrapped to width columns (counted in UTF-8 characters), each line after the first
// indented by indent blanks; words are never broken.
std::string wrapText(const std::string& text, std::size_t first_column, std::size_t indent,
                     std::size_t width);

}  // namespace yomitas::host
