// A folder's DOS names, read once: the same reading and naming a drive does at its first look
// into the folder, kept in a table that nothing changes afterwards.
#include "platform/dos_folder_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "platform/dos_host.h"

namespace yomitas::platform {

std::shared_ptr<const DosFolderNames> DosFolderNames::read(const std::filesystem::path& directory,
                                                           int& error) {
  error = 0;
  std::error_code canonical_error;
  std::string root = std::filesystem::canonical(directory, canonical_error).string();
  if (canonical_error) {
    error = canonical_error.value();
    return nullptr;
  }
  HostDirectoryReader reader(root);
  if (!reader.isOpen()) {
    error = reader.error();
    return nullptr;
  }
  std::vector<std::string> names = readEntryNames(reader, root, root);
  // Not make_shared: the constructor is private, so that every instance is read whole first.
  return std::shared_ptr<const DosFolderNames>(new DosFolderNames(
      std::move(root), reader.info().st_dev, reader.info().st_ino, std::move(names)));
}

std::shared_ptr<const DosFolderNames> DosFolderNames::named(const std::filesystem::path& directory,
                                                            std::vector<std::string> host_names,
                                                            int& error) {
  error = 0;
  std::error_code canonical_error;
  std::string root = std::filesystem::canonical(directory, canonical_error).string();
  if (canonical_error) {
    error = canonical_error.value();
    return nullptr;
  }
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0) {
    error = errno;
    return nullptr;
  }
  return std::shared_ptr<const DosFolderNames>(
      new DosFolderNames(std::move(root), info.st_dev, info.st_ino, std::move(host_names)));
}

DosFolderNames::DosFolderNames(std::string root, dev_t device, ino_t inode,
                               std::vector<std::string> names)
    : root_(std::move(root)), device_(device), inode_(inode) {
  HostNameConverter converter;
  table_.update(std::move(names), converter);
  table_.forgetLastRead();  // never updated again
}

bool DosFolderNames::isFolder(const struct stat& info) const {
  return info.st_dev == device_ && info.st_ino == inode_;
}

std::optional<std::string_view> DosFolderNames::dosName(const std::string& host_name) const {
  const std::string* dos = table_.dosName(host_name);
  return dos == nullptr ? std::nullopt : std::optional<std::string_view>(*dos);
}

}  // namespace yomitas::platform
