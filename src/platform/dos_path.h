// Path texts as the program hands them to DOS: an optional drive, a leading backslash for the
// root, components between backslashes (or slashes) found pair-aware, since a Shift-JIS trail
// byte can be 5Ch, and the "." and ".." steps that move through a drive's directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yomitas::platform {

struct DosPath {
  std::optional<uint8_t> drive;  // 0 = A, when the text names a drive
  bool rooted = false;           // a backslash before the first component
  // Upper-cased; the last is the final name and may be empty ("A:\DATA\" or "A:").
  std::vector<std::string> components;
};

// nullopt when the text holds more than max_bytes before its NUL (or its end): a path that long
// is refused, never cut short.
std::optional<DosPath> parseDosPath(std::span<const uint8_t> text, std::size_t max_bytes);

// Takes one step from directory (its components below the root): "." stays, ".." goes up but
// never above the root, anything else goes down (by its canonical DOS name).
void stepDirectory(std::vector<std::string>& directory, const std::string& step);

// The components joined by backslashes, as function 47h reports a directory.
std::string joinDirectory(const std::vector<std::string>& directory);

}  // namespace yomitas::platform
