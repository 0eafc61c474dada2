/*
 * Resolves folders and finds name limits through two maps keyed by path text, both guarded by one
 * mutex. The text methods try a map first and build a path only on a miss. The mutex is held for
 * map accesses alone, not during file system calls, so two threads may resolve the same folder at
 * once; the second emplace then changes nothing.
 */
#include "host/batch/resolved_folders.h"

#include <unistd.h>

#include <system_error>

namespace yomitas::host {

namespace fs = std::filesystem;

fs::path ResolvedFolders::folder(const fs::path& folder) {
  const fs::path named = folder.empty() ? fs::path(".") : folder;
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = folders_.find(named.native()); found != folders_.end()) {
      return found->second;
    }
  }
  std::error_code error;
  fs::path resolved = fs::canonical(named, error);
  if (!error) {
    const std::lock_guard lock(mutex_);
    folders_.emplace(named.native(), resolved);
    return resolved;
  }
  // Missing (or unreadable): what exists of it resolved, the rest kept; a last part that moves
  // within the path ("." or "..") is left to the library.
  const fs::path last = named.filename();
  // These cases also end the recursion below: a single relative name has no parent, and the root
  // has an empty filename.
  if (!named.has_parent_path() || last == "." || last == ".." || last.empty()) {
    return fs::weakly_canonical(fs::absolute(named, error), error);
  }
  // With only /a existing, /a/b/c recurses to /a, then gets b and c appended. The missing levels
  // are not stored, so a folder created later is resolved afresh.
  return this->folder(named.parent_path()) / last;
}

std::string ResolvedFolders::folderText(std::string_view named) {
  {
    const std::lock_guard lock(mutex_);
    if (const auto found = folders_.find(named); found != folders_.end()) {
      return found->second.native();
    }
  }
  return folder(fs::path(named)).native();
}

fs::path ResolvedFolders::entry(const fs::path& path) {
  return folder(path.has_parent_path() ? path.parent_path() : fs::path(".")) / path.filename();
}

std::string ResolvedFolders::entryText(const fs::path& path) {
  const auto parts = pathParts(path.native());
  if (!parts) {
    return entry(path).native();
  }
  return joinedPath(folderText(parts->folder), parts->name);
}

long ResolvedFolders::longestName(std::string_view entry) {
  const auto parts = pathParts(entry);
  if (parts) {
    const std::lock_guard lock(mutex_);
    if (const auto found = longest_.find(parts->folder); found != longest_.end()) {
      return found->second;
    }
  }
  for (fs::path folder = fs::path(entry).parent_path();; folder = folder.parent_path()) {
    {
      const std::lock_guard lock(mutex_);
      if (const auto found = longest_.find(folder.native()); found != longest_.end()) {
        return found->second;
      }
    }
    // pathconf gives -1 for a folder that does not exist, and the loop then climbs to its parent.
    const long longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (longest > 0) {
      const std::lock_guard lock(mutex_);
      longest_.emplace(folder.native(), longest);
      return longest;
    }
    if (folder == folder.root_path() || folder.empty()) {
      return 255;
    }
  }
}

}  // namespace yomitas::host
