/*
 * Checks the text given to --jobs, picks a default from the processor count, and wraps
 * parseOrReport so that the messages it writes to its error stream come out under the command's
 * name.
 */
#include "host/batch/batch_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>
#include <sstream>
#include <thread>

#include "host/support/command_line_parse.h"

namespace yomitas::host {

unsigned defaultJobs() {
  const unsigned processors = std::thread::hardware_concurrency();
  return processors == 0 ? 1 : std::min(processors, kMostJobs);
}

unsigned jobsValue(const std::string& text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is not a digit: "8x" gives 8 and is refused only
  // because end falls short of the text's end.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
      error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMostJobs) {
    throw UsageError{"--jobs " + text + ": expected a decimal whole number from 1 to " +
                     std::to_string(kMostJobs)};
  }
  return value;
}

std::optional<int> parseBatchCommand(CLI::App& app, std::string_view command, std::ostream& out,
                                     std::ostream& err, const std::function<void()>& parse) {
  std::ostringstream errors;
  const auto status = parseOrReport(app, command, out, errors, parse);
  const std::string text = errors.str();
  const std::string prefix = std::string(command) + ": ";
  // Errors are collected first because the prefix depends on the whole text: none is added when it
  // is empty or already has one.
  err << (text.empty() || text.starts_with(prefix) ? "" : prefix) << text;
  return status;
}

}  // namespace yomitas::host
