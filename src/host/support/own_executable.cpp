#include "host/support/own_executable.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

// The file at candidate when it is an executable regular file, its links followed.
std::optional<fs::path> executableAt(const fs::path& candidate) {
  std::error_code error;
  if (::access(candidate.c_str(), X_OK) != 0 || !fs::is_regular_file(candidate, error)) {
    return std::nullopt;
  }
  fs::path resolved = fs::canonical(candidate, error);
  if (error) {
    return std::nullopt;
  }
  return resolved;
}

// A bare name looked up in each of PATH's folders in turn; an empty entry is the working
// directory, as the shell takes it.
std::optional<fs::path> searched(std::string_view name, std::string_view search_path) {
  while (true) {
    const std::size_t colon = search_path.find(':');
    const std::string_view folder = search_path.substr(0, colon);
    if (auto found = executableAt(fs::path(folder.empty() ? "." : folder) / name)) {
      return found;
    }
    if (colon == std::string_view::npos) {
      return std::nullopt;
    }
    search_path.remove_prefix(colon + 1);
  }
}

}  // namespace

std::optional<fs::path> ownExecutable(std::string_view started_as) {
  return ownExecutable(started_as, "/proc/self/exe", std::getenv("PATH"));
}

std::optional<fs::path> ownExecutable(std::string_view started_as, const fs::path& self_link,
                                      const char* search_path) {
  std::error_code error;
  fs::path binary = fs::read_symlink(self_link, error);
  if (!error) {
    return binary;
  }
  if (started_as.empty()) {
    return std::nullopt;
  }
  if (started_as.find('/') != std::string_view::npos) {
    return executableAt(fs::path(started_as));
  }
  return search_path == nullptr ? std::nullopt : searched(started_as, search_path);
}

}  // namespace yomitas::host
