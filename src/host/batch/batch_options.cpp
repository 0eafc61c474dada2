/*
 * Declares the options that batch commands share on a CLI11 app and turns what was parsed into
 * typed values. The constructor binds the options to members that already hold the defaults as
 * text, CLI11 overwrites those that the command line gives, and values() then converts the numbers
 * and applies their ranges. It must therefore be called after parsing. The remaining functions
 * build the exit status paragraph and hand parsing over to the shared error reporting.
 */
#include "host/batch/batch_options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <thread>

#include "host/support/command_line_parse.h"

namespace yomitas::host {

// hardware_concurrency may return 0 when the count is not known, which becomes one job; 512
// processors give 256 jobs.
unsigned defaultJobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : std::min(processors, kMostJobs);
}

// The defaults come from a fresh BatchValues, so the help and the struct cannot disagree; jobs_ is
// the exception and takes the processor count instead of the struct's 1. The texts are set before
// the body runs because the calls there pass them on as defaults.
BatchOptions::BatchOptions(CLI::App& app, const BatchHelp& help)
    : level_(std::to_string(BatchValues{}.level)),
      width_(std::to_string(BatchValues{}.width)),
      jobs_(std::to_string(defaultJobs())) {
  const std::string window(help.window);
  addNumberOption(app, "--level", level_,
                  {"L", kWindowRange.text(), "the display window's level" + window, level_});
  addNumberOption(app, "--width", width_,
                  {"W", kWindowRange.text(), "the display window's width" + window, width_});
  app.add_flag("-r,--recursive", recursive_, "folders: every .IMG in their subfolders too");
  // The default is described in words here, since the number in jobs_ depends on the machine.
  addNumberOption(
      app, "-j,--jobs", jobs_,
      {"N", IntegerRange{1, kMostJobs}.text(), std::string(help.jobs), "one per processor"});
  app.add_flag("--sync", sync_,
               "flush each output and then its folder to the disk before the end, so that a "
               "finished run survives a power loss");
  // The option is kept so that values() can tell whether --out was given at all.
  out_option_ = app.add_option("-o,--out", out_, std::string(help.out))->type_name("DIR");
  if (help.out_required) {
    out_option_->required();
  }
  app.add_option("inputs", inputs_, "image files and folders of them")
      ->type_name("FILE.IMG|DIR")
      ->required();
}

BatchValues BatchOptions::values() const {
  BatchValues values;
  values.level = integerOption("--level", level_, kWindowRange);
  values.width = integerOption("--width", width_, kWindowRange);
  // The range starts at 1, so the cast to unsigned cannot meet a negative number.
  values.jobs = static_cast<unsigned>(integerOption("--jobs", jobs_, {1, kMostJobs}));
  values.recursive = recursive_;
  values.sync = sync_;
  values.out_given = out_option_->count() > 0;
  values.out_directory = out_;
  values.inputs.assign(inputs_.begin(), inputs_.end());
  return values;
}

// done_verb must be a past participle, as it is set after "was", "be" and "still". Both views are
// copied into strings because they are joined with +.
std::string batchExitStatusHelp(std::string_view done_verb, std::string_view other_failure) {
  const std::string done(done_verb);
  return wrapText("Exit status: 0 every image was " + done +
                      "; 2 a usage error; 4 some input could not be " + done +
                      " (each is reported on standard error with its reason, the others are "
                      "still " +
                      done +
                      "), a folder could not be read, or none was found; 1 any other failure (" +
                      std::string(other_failure) +
                      "). SIGINT or SIGTERM stops the batch between images, removes its "
                      "temporary files and ends it by the same signal.",
                  0, 2, kHelpWidth) +
         "\n";
}

std::optional<int> parseBatchCommand(CLI::App& app, std::string_view command, std::ostream& out,
                                     std::ostream& err, const std::function<void()>& parse) {
  return parseOrReport(app, command, out, err, parse);
}

}  // namespace yomitas::host
