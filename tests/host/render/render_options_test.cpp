// The render command line as a person reads and types it: --help within 80 columns, naming the
// five colour scales, and --colour-scale taking a scale by its number or its name.
#include "host/render/render_options.h"
#include "support/text_columns.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace yomitas::host {
namespace {

// Puts the command's own name in front as argv[0]. args is taken by value and stays alive through
// the call, and the pointers are gathered only after the insert, which may move the strings.
RenderCommandLine parse(std::vector<std::string> args, std::ostringstream& out,
                        std::ostringstream& err) {
  args.insert(args.begin(), "render");
  std::vector<const char*> argv;
  for (const auto& arg : args) {
    argv.push_back(arg.c_str());
  }
  return parseRenderCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
}

TEST(RenderOptions, ColourScaleIsTakenByNumberOrName) {
  struct Case {
    std::string given;
    int scale;  // 0: refused
  };
  // Names match whatever their case, as HOT shows. Refused are numbers just outside 1 to 5, the
  // spelling gray, an empty value, a decimal and a name with a trailing blank.
  const std::vector<Case> cases = {{"1", 1},    {"grey", 1}, {"2", 2},     {"rainbow", 2},
                                   {"hot", 3},  {"HOT", 3},  {"green", 4}, {"5", 5},
                                   {"blue", 5}, {"0", 0},    {"6", 0},     {"gray", 0},
                                   {"", 0},     {"2.0", 0},  {"blue ", 0}};
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    // The output folder and an input are given as well, so the scale is the only thing that can be
    // refused.
    const RenderCommandLine line =
        parse({"--colour-scale", c.given, "--out", "o", "x.img"}, out, err);
    if (c.scale == 0) {
      EXPECT_FALSE(line.run) << c.given;
      EXPECT_EQ(line.exit_status, 2) << c.given;
      // The message must quote the value exactly as typed, blanks included.
      EXPECT_NE(err.str().find("yomitas render: --colour-scale " + c.given +
                               ": expected 1 to 5 or grey, rainbow, hot, green or blue"),
                std::string::npos)
          << err.str();
    } else {
      ASSERT_TRUE(line.run) << c.given << ": " << err.str();
      EXPECT_EQ(line.options.colour_scale, c.scale) << c.given;
    }
  }
}

TEST(RenderOptions, HelpNamesTheScalesWithin80Columns) {
  std::ostringstream out;
  std::ostringstream err;
  parse({"--help"}, out, err);
  const std::string help = out.str();
  // Some parts stop at a comma, where the description may wrap onto the next line.
  for (const char* part :
       {"1 grey", "2 rainbow (blue, green,", "3 hot", "(black, red, yellow, white)", "4 green",
        "5 blue (black, blue, cyan,"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
  }
  // Comparing with an empty list, not a count, makes a failure print the lines that are too wide.
  EXPECT_EQ(yomitas::testing::linesWiderThan(help, 80), std::vector<std::string>{});
  EXPECT_NE(help.find("  --out DIR REQUIRED          where the PNG files go"), std::string::npos)
      << "an option's name, then its text from column 30:\n"
      << help;
}

}  // namespace
}  // namespace yomitas::host
