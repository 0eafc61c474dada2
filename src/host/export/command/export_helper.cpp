#include "host/export/command/export_helper.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "host/support/exit_status.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelperName = "yomitas-export";

std::vector<fs::path> helperPlaces() {
  std::error_code error;
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  if (error) {
    return {};
  }
  return {binary.parent_path() / kHelperName,
          (binary.parent_path() / YOMITAS_EXPORT_HELPER_FROM_BINARY).lexically_normal()};
}

}  // namespace

std::optional<fs::path> exportHelperPath() {
  for (const fs::path& place : helperPlaces()) {
    if (::access(place.c_str(), X_OK) == 0) {
      return place;
    }
  }
  return std::nullopt;
}

int execExportHelper(int argc, const char* const* argv, std::ostream& err) {
  const auto helper = exportHelperPath();
  if (!helper) {
    err << "yomitas export: DICOM, NIfTI and TIFF are written by " << kHelperName
        << ", which is not installed beside yomitas (looked for";
    for (const fs::path& place : helperPlaces()) {
      err << " " << place.string();
    }
    err << ")\n";
    return host::exit_status::kFailure;
  }
  std::vector<std::string> arguments = {helper->string()};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  err.flush();
  ::execv(helper->c_str(), pointers.data());
  err << "yomitas export: cannot run " << helper->string() << ": " << std::strerror(errno) << "\n";
  return host::exit_status::kFailure;
}

}  // namespace yomitas::exporting
