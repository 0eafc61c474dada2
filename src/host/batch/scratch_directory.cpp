/*
 * Makes a uniquely named directory, locks it through an open descriptor, and deletes it with its
 * contents on destruction.
 */
#include "host/batch/scratch_directory.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "host/support/host_error.h"

namespace yomitas::host {

ScratchDirectory::ScratchDirectory(const std::filesystem::path& parent) {
  // mkdtemp overwrites the six X characters in place, so name then holds the real path.
  std::string name = (parent / kScratchPrefix).string() + "XXXXXX";
  if (::mkdtemp(name.data()) == nullptr) {
    throw HostError("cannot make a directory in " + parent.string());
  }
  path_ = name;
  lock_fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_fd_ >= 0) {
    while (::flock(lock_fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // Removal comes before the close, so the lock covers the directory until it is gone.
  std::filesystem::remove_all(path_, ignored);
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);
  }
}

}  // namespace yomitas::host
