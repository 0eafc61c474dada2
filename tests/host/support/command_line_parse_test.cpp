// The command lines' shared parsing: help wrapped to 80 columns with each option's text from
// column 30, numeric options shown with their range and default, the roff the man page is made
// from, and the statuses and messages a parse ends with.
#include "host/support/command_line_parse.h"

#include <CLI/CLI.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace yomitas::host {
namespace {

TEST(WrapText, BreaksBetweenWordsCountingCharactersNotBytes) {
  struct Case {
    const char* name;
    std::string text;
    // The first column is how much of the first line is already taken, while the indent applies to
    // the lines after it.
    std::size_t first_column;
    std::size_t indent;
    std::size_t width;
    std::string wrapped;
  };
  // A line may fill the width exactly: "one twoxxx" is 10 characters and stays, and one more
  // breaks it. Starting at column 5, "abc" ends at 8 and " def" would reach 12, so it moves down.
  // The accented text is 11 characters but 21 bytes, so counting bytes would break it.
  const std::vector<Case> cases = {
      {"fits", "one two", 0, 2, 10, "one two"},
      {"a word at the edge stays", "one twoxxx", 0, 2, 10, "one twoxxx"},
      {"one more breaks", "one twoxxxx", 0, 2, 10, "one\n  twoxxxx"},
      {"blanks between words become one", "one   two\nthree", 0, 0, 80, "one two three"},
      {"the first line starts at its column", "abc def", 5, 1, 10, "abc\n def"},
      {"a word longer than the width is not broken", "abcdefghijkl x", 0, 0, 10, "abcdefghijkl\nx"},
      {"UTF-8 characters are one column each", "ééééé ééééé", 0, 0, 11, "ééééé ééééé"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wrapText(c.text, c.first_column, c.indent, c.width), c.wrapped) << c.name;
  }
}

struct Help {
  std::string out;
  std::string err;
  // Empty when the parse succeeded and the command should carry on; otherwise the status to exit
  // with, 0 after help and 2 after a usage error.
  std::optional<int> status;
};

// A small command with one numeric option, parsed from args.
Help run(std::vector<const char*> args, const std::function<void(const std::string&)>& check) {
  CLI::App app{"tool: a test", "tool"};
  useOurHelp(app);
  // This value is both the default the help shows and what the check receives when --n is not
  // given, so it is set before the option is added.
  std::string n = "2";
  addNumberOption(app, "--n", n,
                  {"N", "1 to 8",
                   "how many of them there are, said at some length so that it "
                   "wraps",
                   n});
  // The parser takes the first argument as the program's name, so without this the first real
  // option would be skipped.
  args.insert(args.begin(), "tool");
  std::ostringstream out;
  std::ostringstream err;
  const auto status = parseOrReport(app, "tool", out, err, [&] {
    app.parse(static_cast<int>(args.size()), args.data());
    // The check runs inside the callback so that a UsageError it throws is reported in the same
    // way as an error of the parser itself.
    check(n);
  });
  return {out.str(), err.str(), status};
}

TEST(CommandLineParse, HelpShowsANumbersRangeBesideItAndItsDefaultAfterItsText) {
  const Help help = run({"--help"}, [](const std::string&) {});
  EXPECT_EQ(help.status, 0);
  // The first line is exactly full: 30 columns and 50 characters of text make 80, so "that" has to
  // wrap.
  EXPECT_NE(help.out.find("  --n N (1 to 8)              how many of them there are, said at some "
                          "length so\n"
                          "                              that it wraps; default 2\n"),
            std::string::npos)
      << help.out;
}

TEST(CommandLineParse, RoffGivesEachOptionAsATaggedParagraphWithItsMinusesEscaped) {
  const Help help = run({"--help-roff"}, [](const std::string&) {});
  EXPECT_EQ(help.status, 0);
  // Without the doubled backslashes of C++, the option is \-\-n in bold and its value and range
  // are in italics. Roff may set a bare minus as a hyphen, which could not be copied into a
  // command line.
  EXPECT_NE(help.out.find(".TP\n\\fB\\-\\-n\\fR\\fI N (1 to 8)\\fR\nhow many of them"),
            std::string::npos)
      << help.out;
  EXPECT_EQ(help.out.find("help-roff"), std::string::npos) << help.out;
}

TEST(CommandLineParse, EachFailureEndsWithTheUsageStatusAndSaysWhy) {
  const auto refuse = [](const std::string& n) {
    if (n != "2") {
      throw UsageError{"--n " + n + ": refused"};
    }
  };
  const Help fine = run({}, refuse);
  EXPECT_EQ(fine.status, std::nullopt) << fine.err;
  const Help ours = run({"--n", "3"}, refuse);
  EXPECT_EQ(ours.status, 2);
  // The command's own message is compared in full, but for the unknown option below only its name
  // is looked for, because that wording comes from the CLI library.
  EXPECT_EQ(ours.err, "tool: --n 3: refused\nRun with --help for more information.\n");
  const Help theirs = run({"--bogus"}, refuse);
  EXPECT_EQ(theirs.status, 2);
  EXPECT_NE(theirs.err.find("--bogus"), std::string::npos) << theirs.err;
}

}  // namespace
}  // namespace yomitas::host
