// Folders resolved as the file system has them (links and ".." followed), each once: a batch has
// few folders and many files, and resolving a path costs a system call for each of its parts.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "host/batch/path_text.h"

namespace yomitas::host {

class ResolvedFolders {
 public:
  // The folder as std::filesystem::weakly_canonical gives it from the working directory: an
  // existing folder resolved whole (and remembered), a missing one as its nearest existing
  // folder resolved with the rest of its parts after it. Safe to call from several threads.
  std::filesystem::path folder(const std::filesystem::path& folder);

  // The name as the directory entry it is: its folder resolved and its last part kept, so that a
  // link of that name is the link, not what it leads to.
  std::filesystem::path entry(const std::filesystem::path& path);
  // The text of entry(path), made from the folder's resolved text without taking the path apart
  // into its parts (which costs more than the look-up): a batch asks it for every file.
  std::string entryText(const std::filesystem::path& path);

  // The longest name the file system of the nearest existing folder above entry (a path's text
  // as entryText() gives it) takes, remembered for each existing folder.
  long longestName(std::string_view entry);

  // The text of folder(), for a folder named by its text; the path is only made when the text
  // has not been seen.
  std::string folderText(std::string_view named);

 private:
  std::mutex mutex_;
  // By the text of the path: another spelling of a folder is only resolved once more.
  TextMap<std::filesystem::path> folders_;  // as named, to resolved
  TextMap<long> longest_;                   // resolved, to the longest
};

}  // namespace yomitas::host
