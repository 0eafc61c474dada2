// The five colour scales by name, as render's --colour-scale and the Python module take them.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace yomitas::host {

// In the order the colour command walks them: scale k + 1 is kScaleNames[k].
inline constexpr std::array<std::string_view, 5> kScaleNames = {"grey", "rainbow", "hot", "green",
                                                                "blue"};

// A scale's number, 1 to 5, from its number as the one number rule spells it or its name in any
// case; nothing for anything else.
std::optional<int> colourScaleNumber(std::string_view text);

}  // namespace yomitas::host
