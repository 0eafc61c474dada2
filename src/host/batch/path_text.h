// Paths as texts: cut before their last part and joined, as std::filesystem::path does it, for a
// batch's many files in a few folders, where making a path (which takes it apart into its parts)
// costs more than the rest of the file's planning.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace yomitas::host {

// A path's text cut before its last part, when that part is a name (not empty, "." or ".."): the
// folder as std::filesystem::path::parent_path() gives it ("." for a name alone) and the name.
struct PathParts {
  std::string_view folder;
  std::string_view name;
};
std::optional<PathParts> pathParts(std::string_view path);

// The text of std::filesystem::path(folder) / name, for a relative name (a path below folder).
std::string joinedPath(std::string_view folder, std::string_view name);

// Hashes a text kept as a std::string by any string_view of it, so that looking up a text makes
// no string.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    return std::hash<std::string_view>{}(text);
  }
};
template <typename Value>
using TextMap = std::unordered_map<std::string, Value, TextHash, std::equal_to<>>;

}  // namespace yomitas::host
