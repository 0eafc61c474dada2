#include "host/support/command_line_parse.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <numeric>
#include <ostream>
#include <sstream>
#include <vector>

#include "host/support/exit_status.h"
#include "host/support/message_text.h"

namespace yomitas::host {
namespace {

// Counts each byte except UTF-8 continuation bytes (10xxxxxx), so a two-byte letter takes one
// column.
std::size_t columnsOf(const std::string& text) {
  std::size_t columns = 0;
  for (const char c : text) {
    columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  }
  return columns;
}

// roff's special characters in a text: backslashes, minus signs, and a dot or an apostrophe that
// would start a request.
std::string roffEscaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\'')) {
    out.insert(0, "\\&");
  }
  return out;
}

// Options as "  --name TYPE" and their text beside it from kHelpTextColumn, wrapped to
// kHelpWidth; a name too long for that column has its text on the lines below it.
class WrappedHelp : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool is_positional) const override;
};

// Each option as a roff tagged paragraph (.TP), its name in bold; nothing else of the help.
class RoffOptions : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
  std::string make_option(const CLI::Option* option, bool is_positional) const override;
};

std::string WrappedHelp::make_option(const CLI::Option* option, bool is_positional) const {
  std::string name = "  " + make_option_name(option, is_positional) + make_option_opts(option);
  const std::string text = make_option_desc(option);
  if (columnsOf(name) + 1 >= kHelpTextColumn) {
    name += "\n" + std::string(kHelpTextColumn, ' ');
  } else {
    name += std::string(kHelpTextColumn - columnsOf(name), ' ');
  }
  return name + wrapText(text, kHelpTextColumn, kHelpTextColumn, kHelpWidth) + "\n";
}

std::string RoffOptions::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
  std::string out;
  for (const CLI::Option* option : app->get_options([](const CLI::Option* o) {
         return !o->get_group().empty() && o->get_name() != "--help-roff";
       })) {
    out += make_option(option, option->nonpositional() == false);
  }
  return out;
}

std::string RoffOptions::make_option(const CLI::Option* option, bool is_positional) const {
  const std::string opts = make_option_opts(option);
  // The parts are escaped separately so that the font codes around them keep their own
  // backslashes.
  return ".TP\n\\fB" + roffEscaped(make_option_name(option, is_positional)) + "\\fR" +
         (opts.empty() ? "" : "\\fI" + roffEscaped(opts) + "\\fR") + "\n" +
         roffEscaped(make_option_desc(option)) + "\n";
}

// The number of letters added, dropped or changed that make one word the other.
std::size_t editDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The names an option is typed by: "--out", "-o".
std::vector<std::string> typedNames(const CLI::Option& option) {
  std::vector<std::string> names;
  for (const std::string& name : option.get_lnames()) {
    names.push_back("--" + name);
  }
  for (const std::string& name : option.get_snames()) {
    names.push_back("-" + name);
  }
  return names;
}

// A word that stands for an option, not a value: "--name" or "-x", a letter after the dashes. A
// lone "-" (standard input or output) and numbers, however badly spelt, are values.
bool looksLikeOption(std::string_view word) {
  const std::size_t dashes = word.starts_with("--") ? 2 : 1;
  return word.size() > dashes && word.front() == '-' &&
         std::isalpha(static_cast<unsigned char>(word[dashes])) != 0;
}

// Every option of app by the names it is typed by; positional ones have none.
class OptionNames {
 public:
  explicit OptionNames(const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
      for (const std::string& name : typedNames(*option)) {
        names_.push_back(name);
        options_.push_back(option);
      }
    }
  }

  const CLI::Option* find(std::string_view name) const {
    const auto at = std::find(names_.begin(), names_.end(), name);
    return at == names_.end() ? nullptr : options_[static_cast<std::size_t>(at - names_.begin())];
  }

  // The long names, those a hint offers.
  std::vector<std::string> longNames() const {
    std::vector<std::string> names;
    std::copy_if(names_.begin(), names_.end(), std::back_inserter(names),
                 [](const std::string& name) { return name.starts_with("--"); });
    return names;
  }

 private:
  std::vector<std::string> names_;
  std::vector<const CLI::Option*> options_;
};

// The option a word names ("--out=x" names --out, "-j4" names -j); UsageError when app has none.
const CLI::Option& optionOf(const OptionNames& names, std::string_view word) {
  const std::string_view name =
      word.starts_with("--") ? word.substr(0, word.find('=')) : word.substr(0, 2);
  if (const CLI::Option* option = names.find(name)) {
    return *option;
  }
  throw UsageError{
      "unknown option " + std::string(name) +
      didYouMean(name, name.starts_with("--") ? names.longNames() : std::vector<std::string>{})};
}

// Whether the option's value is in the word itself (--out=x, -j4) rather than the next one.
bool valueInWord(std::string_view word) {
  return word.starts_with("--") ? word.find('=') != std::string_view::npos : word.size() > 2;
}

}  // namespace

std::optional<std::string> nearestWord(std::string_view word,
                                       const std::vector<std::string>& candidates) {
  constexpr std::size_t kMostSlips = 2;
  std::optional<std::string> nearest;
  std::size_t nearest_distance = kMostSlips + 1;
  const std::size_t letters = word.size() - std::min(word.find_first_not_of('-'), word.size());
  for (const std::string& candidate : candidates) {
    const std::size_t distance = editDistance(word, candidate);
    if (distance < nearest_distance && 2 * distance < letters) {
      nearest = candidate;
      nearest_distance = distance;
    }
  }
  return nearest;
}

std::string didYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  const auto nearest = nearestWord(word, candidates);
  return nearest ? " (did you mean " + *nearest + "?)" : "";
}

void parseArguments(CLI::App& app, int argc, const char* const* argv) {
  const OptionNames names(app);
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (word == "--") {
      break;
    }
    if (!looksLikeOption(word)) {
      continue;
    }
    const CLI::Option& option = optionOf(names, word);
    if (option.get_expected_max() == 0 || valueInWord(word)) {
      continue;  // a flag, or a value given with the name
    }
    if (k + 1 < argc && looksLikeOption(argv[k + 1])) {
      const std::string type = option.get_type_name();
      throw UsageError{std::string(word) + " " + argv[k + 1] + ": expected " +
                       (type.empty() ? "a value" : type) + " after " + std::string(word) +
                       ", not another option"};
    }
    ++k;
  }
  app.parse(argc, argv);
}

std::optional<int> parseOrReport(CLI::App& app, std::string_view command, std::ostream& out,
                                 std::ostream& err, const std::function<void()>& parse) {
  std::ostringstream errors;
  std::optional<int> status;
  try {
    parse();
  } catch (const CLI::ParseError& e) {
    status = app.exit(e, out, errors) == 0 ? exit_status::kOk : exit_status::kUsage;
  } catch (const UsageError& e) {
    errors << messageText(e.message) << "\nRun with --help for more information.\n";
    status = exit_status::kUsage;
  }
  // A message starts with the command's name, CLI11's own too (they name only the option); the
  // closing hint to --help stays as it is.
  const std::string prefix = std::string(command) + ": ";
  std::istringstream lines(errors.str());
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    const bool hint = line.starts_with("Run with --help");
    err << (first && !hint && !line.starts_with(prefix) ? prefix : "") << line << "\n";
    first = false;
  }
  return status;
}

std::string wrapText(const std::string& text, std::size_t first_column, std::size_t indent,
                     std::size_t width) {
  std::istringstream words(text);
  std::string word;
  std::string out;
  std::size_t column = first_column;
  bool line_empty = true;
  while (words >> word) {
    const std::size_t length = columnsOf(word);
    // The 1 is the blank before the word: with width 80, at column 75 a four-letter word stays and
    // a five-letter one moves down. On an empty line a word is placed whatever its length.
    if (!line_empty && column + 1 + length > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += length;
    line_empty = false;
  }
  return out;
}

CLI::Option* addNumberOption(CLI::App& app, const std::string& name, std::string& text,
                             const NumberHelp& help) {
  const std::string shown = help.default_shown.empty() ? "" : "; default " + help.default_shown;
  return app.add_option(name, text, help.description + shown)
      ->type_name(help.range.empty() ? help.type : help.type + " (" + help.range + ")");
}

void useOurHelp(CLI::App& app) {
  app.formatter(std::make_shared<WrappedHelp>());
  app.add_flag_callback(
         "--help-roff",
         [&app] {
           // The throw ends parsing, and the help CLI11 then prints comes from the formatter just
           // set.
           app.formatter(std::make_shared<RoffOptions>());
           throw CLI::CallForHelp();
         },
         "the options in roff, for the man page")
      ->group("");
}

}  // namespace yomitas::host
