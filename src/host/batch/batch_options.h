// What the batch commands' command lines share: the inputs, --out (-o), --jobs (-j, by default
// one per processor), --recursive (-r), --sync and the display window's --level and --width,
// declared once on a command's CLI11 table and read through the one number rule; the help's
// paragraph on exit statuses; and one way of printing CLI11's messages, each starting with the
// command's name.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/support/number_rule.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace yomitas::host {

inline constexpr unsigned kMostJobs = 256;
// What the window dialog's four-character integer fields can hold.
inline constexpr IntegerRange kWindowRange{-999, 9999};

// One job per processor, at most kMostJobs.
unsigned defaultJobs();

// Where the shared options' help differs from one command to the other.
struct BatchHelp {
  std::string_view window;  // after "the display window's level": " (DICOM, NIfTI)"
  std::string_view jobs;    // "images rendered at once, each on its own machine"
  std::string_view out;     // "where the PNG files go (created when missing)"
  bool out_required = true;
};

// The shared options as the command line gives them.
struct BatchValues {
  int level = 128;  // the viewer's own window at start-up
  int width = 256;
  bool recursive = false;
  bool sync = false;
  unsigned jobs = 1;
  bool out_given = false;
  std::filesystem::path out_directory;
  std::vector<std::filesystem::path> inputs;
};

// The shared options on one command's table. CLI11 writes into this object's members as it
// parses, so it stays where it was made.
class BatchOptions {
 public:
  // Declares the options on app, after those app holds already.
  BatchOptions(CLI::App& app, const BatchHelp& help);
  BatchOptions(const BatchOptions&) = delete;
  BatchOptions& operator=(const BatchOptions&) = delete;

  // Once app has parsed: the values, or UsageError for a number the rule or its range refuses.
  BatchValues values() const;

 private:
  std::string level_;
  std::string width_;
  std::string jobs_;
  bool recursive_ = false;
  bool sync_ = false;
  std::string out_;
  CLI::Option* out_option_ = nullptr;
  std::vector<std::string> inputs_;
};

// The help's closing paragraph: each exit status of a batch, done_verb saying what was done to
// an image ("rendered"), other_failure what ends it with status 1 ("OUT cannot be made").
std::string batchExitStatusHelp(std::string_view done_verb, std::string_view other_failure);

// Runs parse (CLI11's parsing and the checks after it) as parseOrReport does. Nothing when the
// command is to run, else the status to end with.
std::optional<int> parseBatchCommand(CLI::App& app, std::string_view command, std::ostream& out,
                                     std::ostream& err, const std::function<void()>& parse);

}  // namespace yomitas::host
