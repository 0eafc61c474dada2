// Where the bundled sample images are: an installed binary finds them in the data directory
// installed beside it (prefix/share/yomitas, reached from prefix/bin, so a package or a DESTDIR
// copy works wherever it lands); a binary run from its build tree finds the repository's data/.
#include <filesystem>
#include <system_error>

#include "host/command_line/options.h"

namespace yomitas::host {

std::filesystem::path bundledSampleDirectory() {
  std::error_code error;
  const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed =
        (binary.parent_path() / YOMITAS_INSTALLED_DATA_FROM_BINARY).lexically_normal();
    if (std::filesystem::is_directory(installed, error)) {
      return installed;
    }
  }
  return YOMITAS_DATA_DIR;
}

}  // namespace yomitas::host
