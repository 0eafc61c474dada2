// The render command line as a person reads it: --help within 80 columns, naming the five colour
// scales. What --colour-scale and the other numbers take is in tests/host/batch/.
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

TEST(RenderOptions, HelpNamesTheScalesWithin80Columns) {
  std::ostringstream out;
  std::ostringstream err;
  parse({"--help"}, out, err);
  const std::string help = out.str();
  for (const char* part :
       {"1 grey", "2 rainbow (blue, green,", "3 hot", "(black, red, yellow, white)", "4 green",
        "5 blue (black, blue, cyan,"}) {
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
  }
  EXPECT_EQ(yomitas::testing::linesWiderThan(help, 80), std::vector<std::string>{});
  EXPECT_NE(help.find("  -o,--out DIR REQUIRED       where the PNG files go"), std::string::npos)
      << "an option's name, then its text from column 30:\n"
      << help;
}

}  // namespace
}  // namespace yomitas::host
