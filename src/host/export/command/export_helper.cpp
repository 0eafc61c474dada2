/*
 * Replaces the running process with the helper executable that suits the options, chosen by
 * whether files are to be sent. The helper is looked for first in the running executable's folder,
 * then at its installed place relative to that folder, and the first one that may be executed is
 * taken. The options travel in a request file, and the helper's argument is made from its
 * descriptor.
 */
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
#include "host/support/message_text.h"
#include "host/support/own_executable.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHelperName = "yomitas-export";
// The helper that also sends, the one executable that links DCMTK's network module.
constexpr const char* kSendHelperName = "yomitas-send";

const char* helperName(const ExportOptions& options) {
  return options.send.sending() ? kSendHelperName : kHelperName;
}

std::vector<fs::path> helperPlaces(const char* name, std::string_view started_as) {
  const std::optional<fs::path> found = host::ownExecutable(started_as);
  if (!found) {
    return {};
  }
  const fs::path& binary = *found;
  // The macro's own file name is dropped and name put in its place, so both helpers are looked for
  // in the same installed folder.
  const fs::path installed = fs::path(YOMITAS_EXPORT_HELPER_FROM_BINARY).parent_path() / name;
  return {binary.parent_path() / name, (binary.parent_path() / installed).lexically_normal()};
}

}  // namespace

std::optional<fs::path> exportHelperPath(const ExportOptions& options,
                                         std::string_view started_as) {
  for (const fs::path& place : helperPlaces(helperName(options), started_as)) {
    if (::access(place.c_str(), X_OK) == 0) {
      return place;
    }
  }
  return std::nullopt;
}

int execExportHelper(const ExportOptions& options, std::string_view started_as, std::ostream& err) {
  const auto helper = exportHelperPath(options, started_as);
  if (!helper) {
    err << "yomitas export: "
        << (options.send.sending() ? "DICOM files are sent by "
                                   : "DICOM, NIfTI and TIFF are written by ")
        << helperName(options) << ", which is not installed beside yomitas (looked for";
    for (const fs::path& place : helperPlaces(helperName(options), started_as)) {
      err << " " << host::messageText(place.string());
    }
    err << ")\n";
    return host::exit_status::kFailure;
  }
  // Declared outside the try block so that the request lives until execv, with its descriptor
  // still open.
  std::optional<RequestFile> request;
  try {
    request.emplace(options);
  } catch (const host::HostError& error) {
    err << "yomitas export: " << host::messageText(error.what()) << "\n";
    return host::exit_status::kFailure;
  }
  std::string program = helper->string();
  std::string argument = requestArgument(request->descriptor());
  char* const arguments[] = {program.data(), argument.data(), nullptr};
  // A successful execv discards whatever this process has buffered, so pending messages go out
  // first.
  err.flush();
  ::execv(helper->c_str(), arguments);
  // Reached only when execv failed, since a successful one does not return.
  err << "yomitas export: cannot run " << host::messageText(helper->string()) << ": "
      << std::strerror(errno) << "\n";
  return host::exit_status::kFailure;
}

}  // namespace yomitas::exporting
