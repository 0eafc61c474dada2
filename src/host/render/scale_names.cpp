/*
 * Matches a scale first as a number and then, in lower case, against kScaleNames.
 */
#include "host/render/scale_names.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "host/support/number_rule.h"
#include "viewer/colour_scale_table.h"

namespace yomitas::host {

static_assert(kScaleNames.size() == viewer::kScaleCount, "a name for every scale");

std::optional<int> colourScaleNumber(std::string_view text) {
  if (const auto number = integerIn(text, {1, static_cast<int>(kScaleNames.size())})) {
    return number;
  }
  std::string lower(text);
  // std::tolower is undefined for a negative char, hence the unsigned char parameter.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto name = std::find(kScaleNames.begin(), kScaleNames.end(), lower);
  if (name == kScaleNames.end()) {
    return std::nullopt;
  }
  // "hot" is at index 2, so it gives 3.
  return static_cast<int>(name - kScaleNames.begin()) + 1;
}

}  // namespace yomitas::host
