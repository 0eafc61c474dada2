#include "host/batch/batch_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ostream>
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
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text.front())) ||
      error != std::errc() || end != text.data() + text.size() || value < 1 || value > kMostJobs) {
    throw UsageError{"--jobs " + text + ": expected a decimal whole number from 1 to " +
                     std::to_string(kMostJobs)};
  }
  return value;
}

void writePrefixed(std::ostream& err, std::string_view command, const std::string& text) {
  const std::string prefix = std::string(command) + ": ";
  err << (text.empty() || text.starts_with(prefix) ? "" : prefix) << text;
}

}  // namespace yomitas::host
