// Where the bundled sample images are: an installed binary finds them in the data directory
// installed beside it (prefix/share/yomitas, reached from prefix/bin, so a package or a DESTDIR
// copy works wherever it lands); a binary run from its build tree finds the repository's data/.
// The binary is found as the export helper is found: /proc/self/exe, or without /proc the name it
// was started by.
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "host/command_line/options.h"
#include "host/support/own_executable.h"

namespace yomitas::host {

namespace {

std::filesystem::path sampleDirectoryBeside(const std::optional<std::filesystem::path>& binary) {
  if (binary) {
    std::filesystem::path installed =
        (binary->parent_path() / YOMITAS_INSTALLED_DATA_FROM_BINARY).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(installed, error)) {
      return installed;
    }
  }
  return YOMITAS_DATA_DIR;
}

}  // namespace

std::filesystem::path bundledSampleDirectory(std::string_view started_as) {
  return sampleDirectoryBeside(ownExecutable(started_as));
}

std::filesystem::path bundledSampleDirectory(std::string_view started_as,
                                             const std::filesystem::path& self_link,
                                             const char* search_path) {
  return sampleDirectoryBeside(ownExecutable(started_as, self_link, search_path));
}

}  // namespace yomitas::host
