// Every numeric option of the program read through the one number rule, in process through the
// commands' own parsers: render and export take --level, --width and --jobs alike, and each
// option's value is the one typed, or the command ends with the usage status and a message that
// names the option, the text and what it expects. --help gives each option's range.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/options.h"
#include "host/export/command/export_options.h"
#include "host/render/render_options.h"
#include "support/text_columns.h"

namespace yomitas::host {
namespace {

// Runs a table of option texts through the render, export and main command-line parsers and checks
// what comes back. optionCases supplies the rows, parse builds a full command line around one
// option and its text, and the three different result types are reduced to a Parsed, so that one
// loop can judge them all. An accepted row must give status 0 and its value; a refused one must
// give status 2 and a message built from the command, the option, the text and the expected range.
// A second test sends --help through the same parsers and looks at the printed ranges and line
// widths.
enum class Command { kRender, kExport, kMain };

// The result is the beginning a refusal message must have, so it has to match what the parsers
// print. kMain leaves the switch for the return below it; with no default label, a compiler can
// still warn when a new enumerator is not handled.
const char* nameOf(Command command) {
  switch (command) {
    case Command::kRender:
      return "yomitas render";
    case Command::kExport:
      return "yomitas export";
    case Command::kMain:
      break;
  }
  return "yomitas";
}

// The value is copied out even when the command line was refused, so it means something only after
// status has been found to be 0.
struct Parsed {
  int status = 0;  // 0 when the command is to run
  std::string err;
  std::optional<double> value;  // the option's value when it is to run
};

// Line appears only as the return type and cannot be deduced, so callers name it; Parse is deduced
// from the function passed.
template <typename Line, typename Parse>
Line parseWith(Parse parse, const std::vector<std::string>& args, std::ostringstream& out,
               std::ostringstream& err) {
  // The pointers borrow the strings of args, which must stay unchanged until the parser returns.
  // No null pointer is added at the end, so the count is what bounds the array.
  std::vector<const char*> argv;
  for (const auto& arg : args) {
    argv.push_back(arg.c_str());
  }
  return parse(static_cast<int>(argv.size()), argv.data(), out, err);
}

// The value of option after the command has read "option text".
std::optional<double> renderValue(const RenderOptions& o, const std::string& option) {
  if (option == "--level") {
    return o.level;
  }
  if (option == "--width") {
    return o.width;
  }
  if (option == "--jobs") {
    return o.jobs;
  }
  if (option == "--colour-scale" || option == "--color-scale") {
    return o.colour_scale;
  }
  return std::nullopt;
}

// Level, width and spacing lie in the nested settings, jobs beside them. An option not listed here
// gives nothing, which fails against a row that expects a value.
std::optional<double> exportValue(const exporting::ExportOptions& o, const std::string& option) {
  if (option == "--level") {
    return o.settings.level;
  }
  if (option == "--width") {
    return o.settings.width;
  }
  if (option == "--jobs") {
    return o.jobs;
  }
  if (option == "--pixel-spacing") {
    return o.settings.pixel_spacing_mm;
  }
  return std::nullopt;
}

// Apart from option and text the arguments are the same for all rows of a command, so a change in
// the outcome comes from the text under test.
Parsed parse(Command command, const std::string& option, const std::string& text) {
  std::ostringstream out;
  std::ostringstream err;
  Parsed parsed;
  if (command == Command::kRender) {
    const auto line = parseWith<RenderCommandLine>(
        parseRenderCommandLine, {"render", option, text, "--out", "o", "x.img"}, out, err);
    parsed.status = line.run ? 0 : line.exit_status;
    parsed.value = renderValue(line.options, option);
  } else if (command == Command::kExport) {
    const auto line = parseWith<exporting::ExportCommandLine>(
        exporting::parseExportCommandLine,
        {"export", "--format", "png", option, text, "--out", "o", "x.img"}, out, err);
    parsed.status = line.run ? 0 : line.exit_status;
    parsed.value = exportValue(line.options, option);
  } else {
    // The main program has no subcommand word: its own name stands first and the option follows
    // directly.
    const auto line = parseWith<CommandLine>(parseCommandLine, {"yomitas", option, text}, out, err);
    parsed.status = line.run ? 0 : line.exit_status;
    // The table gives kMain no option but --scale, so no lookup by name is needed. Another main
    // option would need one here.
    parsed.value = line.options.scale;
  }
  parsed.err = err.str();
  return parsed;
}

struct Row {
  std::string text;
  std::optional<double> value;  // nothing: a usage error
};

// The test runs all combinations: the first case has 2 options, 2 commands and 22 rows, which
// makes 88 parses.
struct OptionCase {
  std::vector<std::string> options;  // each reads the rows alike
  std::vector<Command> commands;
  std::string expected;  // what a refusal says the option expects
  std::vector<Row> rows;
};

std::vector<OptionCase> optionCases() {
  // Some rows aim at a particular slip. 4294967424 is 2^32 + 128, so a value cut to 32 bits would
  // pass as 128. "-0" is level 0 but lies outside the range of --jobs, which starts at 1. For the
  // spacing, 1 with 39 zeros is too large for a float, and 0. with 49 zeros and a 1 too small for
  // one.
  return {
      {{"--level", "--width"},
       {Command::kRender, Command::kExport},
       "expected an integer from -999 to 9999",
       {{"0", 0},      {"128", 128}, {"-999", -999}, {"9999", 9999},    {"-0", 0},  {"10000", {}},
        {"-1000", {}}, {"010", {}},  {"0x10", {}},   {"007", {}},       {"+5", {}}, {" 5", {}},
        {"5 ", {}},    {"5.0", {}},  {"1e3", {}},    {"", {}},          {"-", {}},  {"--5", {}},
        {"+-5", {}},   {"12a", {}},  {"-01", {}},    {"4294967424", {}}}},
      {{"--jobs"},
       {Command::kRender, Command::kExport},
       "expected an integer from 1 to 256",
       {{"1", 1},
        {"16", 16},
        {"256", 256},
        {"0", {}},
        {"257", {}},
        {"-1", {}},
        {"-0", {}},
        {"+2", {}},
        {"02", {}},
        {"0x10", {}},
        {"1.5", {}},
        {" 2", {}},
        {"2k", {}},
        {"", {}}}},
      {{"--colour-scale", "--color-scale"},
       {Command::kRender},
       "expected 1 to 5 or grey, rainbow, hot, green or blue",
       {{"1", 1},
        {"3", 3},
        {"5", 5},
        {"grey", 1},
        {"rainbow", 2},
        {"hot", 3},
        {"HOT", 3},
        {"green", 4},
        {"blue", 5},
        {"05", {}},
        {"+3", {}},
        {"0", {}},
        {"6", {}},
        {"-1", {}},
        {"gray", {}},
        {"2.0", {}},
        {" 3", {}},
        {"blue ", {}},
        {"", {}}}},
      {{"--pixel-spacing"},
       {Command::kExport},
       "expected a number of millimetres from 0.001 to 1000",
       {{"0.3", 0.3},
        {"1", 1},
        {"2", 2},
        {"0.35", 0.35},
        {"10.25", 10.25},
        {"0.001", 0.001},
        {"1000", 1000},
        {"1000.0", 1000},
        {"0.0009", {}},
        {"1000.001", {}},
        {"1" + std::string(39, '0'), {}},
        {"1" + std::string(308, '0'), {}},
        {"0." + std::string(49, '0') + "1", {}},
        {"1e3", {}},
        {"inf", {}},
        {"nan", {}},
        {".5", {}},
        {"5.", {}},
        {"0", {}},
        {"0.0", {}},
        {"-1", {}},
        {"+1", {}},
        {"05", {}},
        {"0x1p3", {}},
        {" 1", {}},
        {"1,5", {}},
        {"", {}}}},
      {{"--scale"},
       {Command::kMain},
       "expected an integer from 1 to 8",
       {{"1", 1},
        {"2", 2},
        {"8", 8},
        {"0", {}},
        {"9", {}},
        {"02", {}},
        {"+3", {}},
        {"-1", {}},
        {"0x2", {}},
        {"3.0", {}}}},
  };
}

TEST(NumberOptions, EachCommandTakesTheRuleAndRangeAndRefusesTheRestNamingThem) {
  for (const OptionCase& c : optionCases()) {
    for (const std::string& option : c.options) {
      for (const Command command : c.commands) {
        for (const Row& row : c.rows) {
          SCOPED_TRACE(std::string(nameOf(command)) + " " + option + " '" + row.text + "'");
          const Parsed parsed = parse(command, option, row.text);
          if (row.value) {
            EXPECT_EQ(parsed.status, 0) << parsed.err;
            // After a wrong status the value would be a leftover, and comparing it would add a
            // second, misleading failure.
            if (parsed.status == 0) {
              EXPECT_EQ(parsed.value, row.value);
            }
          } else {
            EXPECT_EQ(parsed.status, 2);
            // A message names the option by its first name, whichever was typed.
            const std::string named = option == "--color-scale" ? "--colour-scale" : option;
            // For --level and "010" the text sought is "yomitas render: --level 010: expected an
            // integer from -999 to 9999". It is searched for, not compared whole, so the parser
            // may print more around it.
            EXPECT_NE(parsed.err.find(std::string(nameOf(command)) + ": " + named + " " + row.text +
                                      ": " + c.expected),
                      std::string::npos)
                << parsed.err;
          }
        }
      }
    }
  }
}

TEST(NumberOptions, HelpGivesEachOptionsRangeWithin80Columns) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> parts;
  };
  // The blanks at the end of a part fill the line to column 30, where the description starts.
  // Parts that end in a newline are names reaching past that column, whose description has to go
  // to the next line.
  const std::vector<Case> cases = {
      {{"render", "--help"},
       {"  --level L (-999 to 9999)    ", "  --width W (-999 to 9999)    ",
        "  -j,--jobs N (1 to 256)      ", "  --colour-scale,--color-scale 1..5|NAME\n"}},
      {{"export", "--help"},
       {"  --level L (-999 to 9999)    ", "  --width W (-999 to 9999)    ",
        "  -j,--jobs N (1 to 256)      ", "  --pixel-spacing MM (0.001 to 1000)\n"}},
      {{"yomitas", "--help"}, {"  --scale N (1 to 8) Excludes: --headless\n"}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    // The parsed result is dropped, since help is judged by what was written to out.
    if (c.args[0] == "render") {
      parseWith<RenderCommandLine>(parseRenderCommandLine, c.args, out, err);
    } else if (c.args[0] == "export") {
      parseWith<exporting::ExportCommandLine>(exporting::parseExportCommandLine, c.args, out, err);
    } else {
      parseWith<CommandLine>(parseCommandLine, c.args, out, err);
    }
    const std::string help = out.str();
    for (const std::string& part : c.parts) {
      EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
    }
    EXPECT_EQ(yomitas::testing::linesWiderThan(help, 80), std::vector<std::string>{}) << help;
  }
}

}  // namespace
}  // namespace yomitas::host
