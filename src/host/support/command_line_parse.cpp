/*
 * Lays out CLI11's options as wrapped terminal help or as roff paragraphs for a man page. Both
 * formatters take names, value types and descriptions from CLI11's own helpers. useOurHelp goes
 * before parsing: it installs the first formatter, and the hidden flag swaps in the second before
 * asking for help.
 */
#include "host/support/command_line_parse.h"

#include <sstream>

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

}  // namespace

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

std::string WrappedHelp::make_option(const CLI::Option* option, bool is_positional) const {
  std::string name = "  " + make_option_name(option, is_positional) + make_option_opts(option);
  const std::string text = make_option_desc(option);
  // Keeps at least two blanks before the text: a 28-column name is padded to 30, a 29-column one
  // gets its own line.
  if (columnsOf(name) + 1 >= kTextColumn) {
    name += "\n" + std::string(kTextColumn, ' ');
  } else {
    name += std::string(kTextColumn - columnsOf(name), ' ');
  }
  return name + wrapText(text, kTextColumn, kTextColumn, kWidth) + "\n";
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
