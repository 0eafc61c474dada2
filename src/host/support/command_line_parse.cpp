#include "host/support/command_line_parse.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <sstream>

#include "host/support/exit_status.h"
#include "host/support/message_text.h"

namespace yomitas::host {
namespace {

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
  return ".TP\n\\fB" + roffEscaped(make_option_name(option, is_positional)) + "\\fR" +
         (opts.empty() ? "" : "\\fI" + roffEscaped(opts) + "\\fR") + "\n" +
         roffEscaped(make_option_desc(option)) + "\n";
}

}  // namespace

std::optional<int> parseOrReport(CLI::App& app, std::string_view command, std::ostream& out,
                                 std::ostream& err, const std::function<void()>& parse) {
  try {
    parse();
    return std::nullopt;
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? exit_status::kOk : exit_status::kUsage;
  } catch (const UsageError& e) {
    err << command << ": " << messageText(e.message) << "\nRun with --help for more information.\n";
    return exit_status::kUsage;
  }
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
           app.formatter(std::make_shared<RoffOptions>());
           throw CLI::CallForHelp();
         },
         "the options in roff, for the man page")
      ->group("");
}

}  // namespace yomitas::host
