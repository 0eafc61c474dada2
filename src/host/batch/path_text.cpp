#include "host/batch/path_text.h"

namespace yomitas::host {

std::optional<PathParts> pathParts(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    return std::nullopt;
  }
  if (slash == std::string_view::npos) {
    return PathParts{".", name};
  }
  // The separators before the name go with it; a folder of separators alone is the root.
  const std::size_t end = path.find_last_not_of('/', slash);
  return PathParts{end == std::string_view::npos ? path.substr(0, 1) : path.substr(0, end + 1),
                   name};
}

std::string joinedPath(std::string_view folder, std::string_view name) {
  std::string joined;
  joined.reserve(folder.size() + 1 + name.size());
  joined += folder;
  if (!folder.empty() && folder.back() != '/') {
    joined += '/';
  }
  joined += name;
  return joined;
}

}  // namespace yomitas::host
