// Any bytes as a key script. Beyond not crashing it checks: a script that parses gives, written
// twice on two lines, exactly its steps twice (tokens, counts and strings do not depend on what
// came before); a refused one names a line and column inside the text (1-based, the column at
// most one past its line's end).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/headless/key_script.h"

namespace {

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "key_script: %s\n", what);
    std::abort();
  }
}

// Where a parser error may point: a line of the text, and a column no further than one past the
// end of that line (columns count characters, so at most its bytes).
bool insideText(std::string_view text, int line, int column) {
  if (line < 1 || column < 1) {
    return false;
  }
  std::size_t start = 0;
  for (int l = 1; l < line; ++l) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      return false;
    }
    start = end + 1;
  }
  const std::size_t end = std::min(text.find('\n', start), text.size());
  return static_cast<std::size_t>(column) <= end - start + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<yomitas::host::ScriptStep> steps;
  try {
    steps = yomitas::host::parseKeyScript(text);
  } catch (const yomitas::host::ScriptError& error) {
    check(insideText(text, error.line, error.column), "the error points outside the text");
    return 0;
  }
  // A byte-order mark belongs to the start of a script only, so the second copy goes without.
  std::string_view again = text;
  if (again.starts_with("\xEF\xBB\xBF")) {
    again.remove_prefix(3);
  }
  const auto twice = yomitas::host::parseKeyScript(std::string(text) + "\n" + std::string(again));
  check(twice.size() == 2 * steps.size() && std::equal(steps.begin(), steps.end(), twice.begin()) &&
            std::equal(steps.begin(), steps.end(),
                       twice.begin() + static_cast<std::ptrdiff_t>(steps.size())),
        "the script written twice is not its steps twice");
  return 0;
}
