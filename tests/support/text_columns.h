// The lines of a text wider than a number of columns, counted in UTF-8 characters, as a terminal
// of that width would have to fold them: what a help text or a man page must never have.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace yomitas::testing {

inline std::vector<std::string> linesWiderThan(const std::string& text, std::size_t columns) {
  std::vector<std::string> wide;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::size_t characters = 0;
    for (const char c : line) {
      characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (characters > columns) {
      wide.push_back(line);
    }
  }
  return wide;
}

}  // namespace yomitas::testing
