/*
 * Turns the arguments of the render command into a RenderCommandLine. The option library first
 * stores the window values, the colour scale and the job count as text; small converters then
 * check that text and throw UsageError with a message naming the option. Parsing and conversion
 * run inside one callback handed to parseBatchCommand, whose result decides whether the caller
 * gets options to run with or just an exit status. Paths are copied into the options after that
 * step has succeeded.
 */
#include "host/render/render_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

#include "host/batch/batch_options.h"
#include "host/support/command_line_parse.h"
#include "host/support/exit_status.h"

namespace yomitas::host {
namespace {

// What the window dialog's four-character integer fields can hold.
constexpr int kLowestWindowValue = -999;
constexpr int kHighestWindowValue = 9999;

constexpr const char* kFooter = R"(
Each image is chosen in the viewer's file chooser, under A:\ (its own folder),
after the window dialog has been keyed with --level and --width and the colour
command has been pressed until --colour-scale is shown, all on the stand-in
machine; OUT/NAME.png is the screen just after the image was drawn (with
--picture only the 256 x 256 picture), and with --hard-copy the COPY key then
prints it to NAME.page.png and NAME.page.pdf. A folder gives every .IMG file
in it (with --recursive, in its subfolders too, under the same subfolders of
OUT). Existing outputs are replaced, never written through a link; an image
whose output would be one of the inputs is refused.

Exit status: 0 every image was rendered; 2 a usage error; 4 some input could
  not be rendered (each is reported on standard error with its reason, the
  others are still rendered), a folder could not be read, or none was found;
  1 any other failure (OUT cannot be made). SIGINT or SIGTERM stops the batch
  between images, removes its temporary files and ends it by the same signal.
)";

// A decimal integer with an optional sign, within what the dialog's fields hold.
int windowValue(const std::string& option, const std::string& text) {
  // A leading plus is taken off by hand, so +40 reads as 40. What follows may not bring a second
  // sign: for +-40 the view is emptied, which the check below refuses.
  std::string_view digits = text;
  if (digits.starts_with('+')) {
    digits.remove_prefix(1);  // from_chars takes a minus sign only
    if (digits.starts_with('-')) {
      digits = {};
    }
  }
  int value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be used up: 12x stops from_chars at the x, so end falls short and the
  // value is refused. A number too large for an int sets error, and one that fits an int but not
  // the field fails the range test.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value < kLowestWindowValue || value > kHighestWindowValue) {
    throw UsageError{option + " " + text + ": expected an integer from -999 to 9999"};
  }
  return value;
}

// The five scales in the order the colour command walks them.
constexpr std::array<std::string_view, 5> kScaleNames = {"grey", "rainbow", "hot", "green", "blue"};

// A scale by its number 1..5 or its name, in any case.
int colourScale(const std::string& text) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // The position in kScaleNames plus one is the scale's number, so the order of the names matters:
  // hot stands at index 2, and both Hot and 3 give 3. Text that merely starts with a number, such
  // as 3a, matches nothing.
  for (std::size_t k = 0; k < kScaleNames.size(); ++k) {
    if (lower == kScaleNames[k] || lower == std::to_string(k + 1)) {
      return static_cast<int>(k + 1);
    }
  }
  throw UsageError{"--colour-scale " + text +
                   ": expected 1 to 5 or grey, rainbow, hot, green or blue"};
}

}  // namespace

RenderCommandLine parseRenderCommandLine(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err) {
  RenderCommandLine line;
  RenderOptions& o = line.options;
  // Set before the options are declared, because the default shown for --jobs is made from it
  // further down.
  o.jobs = defaultJobs();
  CLI::App app{"yomitas render: a PNG of the viewer's screen for every image", "yomitas render"};
  useOurHelp(app);
  // These stay text while the library parses, so that windowValue does the checking and words the
  // error. They hold the defaults already here, since capture_default_str() takes the present
  // value for the help.
  std::string level = std::to_string(o.level);
  std::string width = std::to_string(o.width);
  app.add_option("--level", level, "the window's level, as keyed into the window dialog")
      ->type_name("L")
      ->capture_default_str();
  app.add_option("--width", width, "the window's width, as keyed into the window dialog")
      ->type_name("W")
      ->capture_default_str();
  std::string colour_scale = "1";
  app.add_option("--colour-scale", colour_scale,
                 "the colour scale shown, by number or name: 1 grey, 2 rainbow (blue, green, "
                 "yellow, red), 3 hot (black, red, yellow, white), 4 green (black, green, yellow, "
                 "white), 5 blue (black, blue, cyan, white)")
      ->type_name("1..5|NAME")
      ->capture_default_str();
  app.add_flag("--picture", o.picture, "only the 256 x 256 picture, in the scale's colours");
  app.add_flag("--hard-copy", o.hard_copy,
               "also print the screen with COPY: NAME.page.png and NAME.page.pdf");
  app.add_flag("--recursive", o.recursive, "folders: every .IMG in their subfolders too");
  std::string jobs = std::to_string(o.jobs);
  app.add_option("--jobs", jobs, "images rendered at once, each on its own machine (1 to 256)")
      ->type_name("N")
      ->capture_default_str();
  app.add_flag("--sync", o.sync,
               "flush each output and then its folder to the disk before the end");
  std::string out_directory;
  app.add_option("--out", out_directory, "where the PNG files go (created when missing)")
      ->type_name("DIR")
      ->required();
  std::vector<std::string> inputs;
  app.add_option("inputs", inputs, "image files and folders of them")
      ->type_name("FILE.IMG|DIR")
      ->required();
  app.footer(kFooter);

  // The conversions come after app.parse() because the strings hold what was typed only from then
  // on. They sit in the same callback so that a UsageError of theirs leaves from the same place as
  // the library's own errors.
  const auto status = parseBatchCommand(app, "yomitas render", out, err, [&] {
    app.parse(argc, argv);
    o.level = windowValue("--level", level);
    o.width = windowValue("--width", width);
    o.colour_scale = colourScale(colour_scale);
    o.jobs = jobsValue(jobs);
  });
  // A status means there is nothing to render; the options may then be half filled, with the
  // output directory and inputs still empty, and must not be used.
  if (status) {
    line.run = false;
    line.exit_status = *status;
    return line;
  }
  o.out_directory = out_directory;
  o.inputs.assign(inputs.begin(), inputs.end());
  return line;
}

}  // namespace yomitas::host
