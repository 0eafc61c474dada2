/*
 * Turns the DOS status of a failed image read into the end of a message, with fixed wording for
 * the codes it knows and the bare number for the rest.
 */
#include "host/batch/read_problem.h"

#include <cstring>

#include "platform/dos_filesystem.h"
#include "viewer/count_image.h"

namespace yomitas::host {

std::string imageReadProblem(int32_t dos_status, int host_error) {
  switch (dos_status) {
    case platform::dos_error::kFileNotFound:
      return "cannot be read: the DOS layer finds no such file (error 2)";
    case platform::dos_error::kPathNotFound:
      return "cannot be read: the DOS layer finds no such path (error 3)";
    case platform::dos_error::kTooManyOpenFiles:
      // Only this case uses host_error: with 0 the text closes as "(error 4)", otherwise the
      // strerror text goes in before the bracket.
      return std::string("cannot be read: the DOS layer has too many open files (error 4") +
             (host_error != 0 ? std::string("; the host: ") + std::strerror(host_error) : "") + ")";
    case platform::dos_error::kAccessDenied:
      return "cannot be read: the DOS layer denies access (error 5)";
    case platform::dos_error::kInvalidData:
      return "is short: the viewer reads fewer than its " + std::to_string(viewer::kImageBytes) +
             " bytes (error 13)";
    default:
      return "cannot be read: the viewer's read failed with DOS error " +
             std::to_string(dos_status);
  }
}

}  // namespace yomitas::host
