// The DOS names of one host folder read once and then shared, read-only, by any number of
// machines whose drive has that folder as its root (a batch gives every image a machine of its
// own; they all see the folder under the same names without each naming it again). Once made,
// a DosFolderNames never changes, so machines on several threads may use one at the same time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_names.h"

namespace yomitas::platform {

// What a drive given these names sees of its root folder, and how that differs from a drive
// that reads the folder itself at its first look:
// - an entry that was there when the names were read keeps its name, and is found while it is
//   still there; every use looks at the host entry again (its kind, a link's target and whether
//   it stays inside the drive, its size and date), exactly as without shared names;
// - an entry that has gone since is absent;
// - an entry added since is not seen: it is neither listed nor opened. A drive reading the folder
//   itself would see it, and could hand out the aliases in another order (a new long name that
//   sorts first would take ~1). The names stay those the batch planned its images with.
// - a folder replaced by another directory at the same path is not the folder these names were
//   read from: the drive then reads it itself, as without shared names. A drive mapped to the
//   names' own root() takes that path as already resolved, so a folder replaced by a link is
//   read through the link's path, and links inside it count as leading outside the drive.
class DosFolderNames {
 public:
  // Reads directory as the root of a drive. nullptr when it cannot be read; error is then the
  // errno of the failure.
  static std::shared_ptr<const DosFolderNames> read(const std::filesystem::path& directory,
                                                    int& error);
  // The names a read of directory gave, made again from its host names as they were (another
  // process's read, sent here) without listing the folder: the same names for the same entries.
  // Only the folder itself is looked at, to know it again. nullptr when it cannot be; error is
  // then the errno of the failure.
  static std::shared_ptr<const DosFolderNames> named(const std::filesystem::path& directory,
                                                     std::vector<std::string> host_names,
                                                     int& error);

  DosFolderNames(const DosFolderNames&) = delete;
  DosFolderNames& operator=(const DosFolderNames&) = delete;

  // The canonical host path of the folder.
  const std::string& root() const { return root_; }
  // True when info (a stat of a directory) is of the folder these names were read from.
  bool isFolder(const struct stat& info) const;

  // The host name shown as dos_name (upper case, as canonicalDosName gives it), or nullptr.
  const std::string* hostName(const std::string& dos_name) const {
    return table_.hostName(dos_name);
  }
  // The DOS name of a host entry of the folder, or nullopt for one that has none.
  std::optional<std::string_view> dosName(const std::string& host_name) const;
  // Every named entry, sorted by DOS name: the order find first/next hands them out.
  const std::vector<DosNameTable::Listed>& listed() const { return table_.listed(); }

 private:
  DosFolderNames(std::string root, dev_t device, ino_t inode, std::vector<std::string> names);

  std::string root_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  DosNameTable table_;
};

}  // namespace yomitas::platform
