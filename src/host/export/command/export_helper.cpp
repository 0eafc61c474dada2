#include "host/export/command/export_helper.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "host/export/command/export_request.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"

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

int execExportHelper(const ExportOptions& options, std::ostream& err) {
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
  std::optional<RequestFile> request;
  try {
    request.emplace(options);
  } catch (const host::HostError& error) {
    err << "yomitas export: " << error.what() << "\n";
    return host::exit_status::kFailure;
  }
  std::string program = helper->string();
  std::string argument = requestArgument(request->descriptor());
  char* const arguments[] = {program.data(), argument.data(), nullptr};
  err.flush();
  ::execv(helper->c_str(), arguments);
  err << "yomitas export: cannot run " << helper->string() << ": " << std::strerror(errno) << "\n";
  return host::exit_status::kFailure;
}

}  // namespace yomitas::exporting
