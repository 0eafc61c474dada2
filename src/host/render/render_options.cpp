/*
 * Turns the arguments after "render" into one RenderCommandLine. The level, width, folders and job
 * count are registered by BatchOptions and read back as BatchValues, while the two render flags
 * are bound straight to the RenderOptions inside the result. Parsing and the check of the colour
 * scale run in one callback under parseBatchCommand. A status from it ends the command; without
 * one, the batch values are copied into the options.
 */
#include "host/render/render_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "host/batch/batch_options.h"
#include "host/render/scale_names.h"
#include "host/support/command_line_parse.h"
#include "host/support/number_rule.h"

namespace yomitas::host {
namespace {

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

)";

// A scale by its number 1..5 or its name, in any case.
int colourScale(const std::string& text) {
  if (const auto number = colourScaleNumber(text)) {
    return *number;
  }
  throw UsageError{"--colour-scale " + text +
                   ": expected 1 to 5 or grey, rainbow, hot, green or blue"};
}

}  // namespace

RenderCommandLine parseRenderCommandLine(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err) {
  RenderCommandLine line;
  RenderOptions& o = line.options;
  CLI::App app{"yomitas render: a PNG of the viewer's screen for every image", "yomitas render"};
  useOurHelp(app);
  // Held as text because the option takes a number or a name. It starts as "1", so leaving the
  // option out goes through the same conversion as a typed value.
  std::string colour_scale = std::to_string(o.colour_scale);
  addNumberOption(app, "--colour-scale,--color-scale", colour_scale,
                  {"1..5|NAME", "",
                   "the colour scale shown, by number or name: 1 grey, 2 rainbow (blue, green, "
                   "yellow, red), 3 hot (black, red, yellow, white), 4 green (black, green, "
                   "yellow, white), 5 blue (black, blue, cyan, white)",
                   colour_scale});
  app.add_flag("--picture", o.picture, "only the 256 x 256 picture, in the scale's colours");
  app.add_flag("--hard-copy", o.hard_copy,
               "also print the screen with COPY: NAME.page.png and NAME.page.pdf");
  const BatchOptions batch(
      app, {", as keyed into the window dialog", "images rendered at once, each on its own machine",
            "where the PNG files go (created when missing)", true});
  app.footer(kFooter + batchExitStatusHelp("rendered", "OUT cannot be made"));

  BatchValues values;
  const auto status = parseBatchCommand(app, "yomitas render", out, err, [&] {
    parseArguments(app, argc, argv);
    // The values can be read only after parseArguments has filled them. colourScale runs in here
    // too, so that its UsageError is raised under parseBatchCommand and not in the caller.
    values = batch.values();
    o.colour_scale = colourScale(colour_scale);
  });
  // Options bound directly may already be changed at this point and the batch values are not
  // copied yet, so a caller must look at run before it uses the options.
  if (status) {
    line.run = false;
    line.exit_status = *status;
    return line;
  }
  o.level = values.level;
  o.width = values.width;
  o.recursive = values.recursive;
  o.sync = values.sync;
  o.jobs = values.jobs;
  o.out_directory = values.out_directory;
  o.inputs = values.inputs;
  return line;
}

}  // namespace yomitas::host
