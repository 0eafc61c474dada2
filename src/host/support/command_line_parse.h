// What the main command and the batch commands share in reading their arguments: a usage error
// of their own, one way of reporting either kind of failure, and the two ways their options are
// printed: --help wrapped to 80 columns, and the man page's OPTIONS in roff (the hidden
// --help-roff), both from the one table CLI11 holds. Only the files that declare options include
// CLI11; this header names its App alone.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace yomitas::host {

// A value CLI11 took but the command refuses; message says which and why.
struct UsageError {
  std::string message;
};

// Runs parse (CLI11's parsing and the checks after it). Returns nothing when it succeeded, or
// the status to end with: 0 after --help, the usage status after CLI11's or the command's error,
// which is written to err as "COMMAND: message" with the hint to --help (CLI11's own messages
// too).
std::optional<int> parseOrReport(CLI::App& app, std::string_view command, std::ostream& out,
                                 std::ostream& err, const std::function<void()>& parse);

// The word of candidates nearest to word, when a slip of the keyboard could have made one from
// the other: at most two letters added, dropped or changed, and fewer than half of word's.
std::optional<std::string> nearestWord(std::string_view word,
                                       const std::vector<std::string>& candidates);

// " (did you mean X?)" for the nearest candidate X, or nothing.
std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates);

// app.parse(argc, argv) after a look at the words first, so that a word CLI11 would take
// otherwise is a usage error named as the user typed it: an option app does not know (with the
// nearest it does know), and an option's name where another option's value is due (--summary
// --out). Words after "--" are left to CLI11.
void parseArguments(CLI::App& app, int argc, const char* const* argv);

// Prints help with each option as "  --name TYPE" and its text beside it from column 30,
// wrapped to 80 columns (a name too long for that column has its text on the lines below it),
// and adds the hidden --help-roff, which prints each option as a roff tagged paragraph (.TP),
// its name in bold, and nothing else of the help.
void useOurHelp(CLI::App& app);

// How help shows a numeric option: "--name TYPE (RANGE)", its description ending "; default X".
struct NumberHelp {
  std::string type;   // "L"
  std::string range;  // "-999 to 9999"; empty when the type says it ("1..5|NAME")
  std::string description;
  std::string default_shown;  // "128", "one per processor"; empty when there is none
};

// Declares the numeric option name, its text read into text (which holds the default, if any),
// for the command to read through the number rule once CLI11 has parsed.
CLI::Option* addNumberOption(CLI::App& app, const std::string& name, std::string& text,
                             const NumberHelp& help);

// The column help texts start at, and the width help is wrapped to.
inline constexpr std::size_t kHelpTextColumn = 30;
inline constexpr std::size_t kHelpWidth = 80;

// Text wrapped to width columns (counted in UTF-8 characters), each line after the first
// indented by indent blanks; words are never broken.
std::string wrapText(const std::string& text, std::size_t first_column, std::size_t indent,
                     std::size_t width);

}  // namespace yomitas::host
