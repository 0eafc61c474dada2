/*
 * Creates a uniquely named directory and deletes its whole tree on destruction, ignoring errors
 * there since a destructor must not throw.
 */
#include "host/batch/scratch_directory.h"

#include <stdlib.h>

#include <string>
#include <system_error>

#include "host/support/host_error.h"

namespace yomitas::host {

ScratchDirectory::ScratchDirectory(const std::filesystem::path& parent) {
  std::string name = (parent / ".yomitas-render-XXXXXX").string();
  if (::mkdtemp(name.data()) == nullptr) {
    throw HostError("cannot make a directory in " + parent.string());
  }
  // mkdtemp has replaced the X's in name's own buffer, so only now is it the real path.
  path_ = name;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace yomitas::host
