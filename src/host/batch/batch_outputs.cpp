/*
 * Keeps a batch from overwriting its own inputs and puts its outputs in place, creating folders as
 * needed. InputFiles indexes the inputs by path text and by device and inode, and outputProblem
 * looks an output up in both before checking the length of its name. BatchOutputs makes that check
 * ahead of each write or move and records the folder afterwards. When flushing is asked for, it
 * also gathers the folders whose entries may be new, and flushFolders must be called at the end to
 * flush them. The sets of folders are shared between threads and guarded by mutex_, which is not
 * held during file work on the outputs themselves.
 */
#include "host/batch/batch_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

// Device and inode together identify a file whatever name it is reached by. With follow a link
// gives its target's id, without it the link's own; any failure, not just a missing file, gives
// nothing.
std::optional<std::pair<dev_t, ino_t>> fileId(const fs::path& path, bool follow) {
  struct stat info {};
  if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    return std::nullopt;
  }
  return std::pair{info.st_dev, info.st_ino};
}

// What lstat, and for a link stat, say of the file now.
FileIds fileIds(const fs::path& file) {
  struct stat info {};
  FileIds ids;
  ids.exists = ::lstat(file.c_str(), &info) == 0;
  ids.link = ids.exists && S_ISLNK(info.st_mode);
  // When lstat fails this is a pair of zeros, so exists has to be tested before entry is used. A
  // link that leads nowhere has an entry but no target.
  ids.entry = {info.st_dev, info.st_ino};
  if (ids.link) {
    ids.target = fileId(file, true);
  }
  return ids;
}

}  // namespace

InputFiles::InputFiles(const std::vector<fs::path>& inputs,
                       const std::vector<std::optional<FileIds>>& ids)
    : inputs_(inputs) {
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    const fs::path& input = inputs[k];
    // Ids already gathered by the caller are used where present; ids may be shorter than inputs or
    // have gaps, and those inputs are looked up here.
    const FileIds found = k < ids.size() && ids[k] ? *ids[k] : fileIds(input);
    const bool exists = found.exists;
    const bool link = found.link;
    if (exists) {
      files_.emplace(found.entry, k);
    }
    // A link is entered under its own id and its target's, so an output that is either one is
    // recognised.
    if (found.target) {
      files_.emplace(*found.target, k);
    }
    paths_.emplace(folders_.entryText(input), k);
    // The name it leads to: the entry itself unless the name is a link (or missing, or a step
    // within the path).
    if (link || !exists || !pathParts(input.native())) {
      std::error_code ignored;
      paths_.emplace(fs::weakly_canonical(fs::absolute(input, ignored), ignored).native(), k);
    }
  }
}

std::optional<fs::path> InputFiles::writtenOver(const fs::path& output) const {
  return writtenOver(output, folders_.entryText(output));
}

std::optional<fs::path> InputFiles::writtenOver(const fs::path& output,
                                                std::string_view entry) const {
  // The name is tried first because it also matches an input that does not exist at the moment.
  // The id then catches another name for the same file, such as a hard link.
  if (const auto found = paths_.find(entry); found != paths_.end()) {
    return inputs_[found->second];
  }
  // A link at the output is not followed: the rename in move replaces the link itself and leaves
  // its target alone.
  if (const auto id = fileId(output, false)) {
    if (const auto found = files_.find(*id); found != files_.end()) {
      return inputs_[found->second];
    }
  }
  return std::nullopt;
}

std::optional<std::string> outputProblem(const InputFiles& inputs, const fs::path& output) {
  // Resolved once for both checks, from folders resolved once for the batch: this runs twice for
  // every output.
  const std::string entry = inputs.folders().entryText(output);
  if (const auto input = inputs.writtenOver(output, entry)) {
    return "its output " + output.string() + " would be written over the input " + input->string() +
           ": refused";
  }
  const std::size_t length = output.filename().native().size();
  const long longest = inputs.folders().longestName(entry);
  // The length is in bytes, not characters. A negative limit turns into a huge value in the cast
  // and so refuses nothing.
  if (length > static_cast<std::size_t>(longest)) {
    return "its output's name " + output.filename().string() +
           " is longer than the file system takes (" + std::to_string(length) + " of " +
           std::to_string(longest) + " bytes)";
  }
  return std::nullopt;
}

void BatchOutputs::write(const fs::path& path, std::string_view bytes) {
  writeThrough(path, [&](int fd) { writeBytes(fd, bytes, path); });
}

void BatchOutputs::writeThrough(const fs::path& path, const FillFile& fill) {
  check(path);
  // A folder made or written into once is taken to be there; when a write into it fails, it is
  // made again (it may have been removed while the batch ran) and the file written once more.
  const fs::path folder = path.parent_path();
  if (!madeFolder(folder)) {
    std::error_code error;
    // The error is left for the write below, which cannot succeed in a folder that is not there.
    fs::create_directories(folder, error);
    replaceFileThrough(path, fill, sync_);
  } else {
    try {
      replaceFileThrough(path, fill, sync_);
    } catch (const HostError&) {
      std::error_code error;
      // create_directories returns true only if it made something. Otherwise the folder was not
      // what was missing, and the first write's exception goes on to the caller.
      if (!fs::create_directories(folder, error)) {
        throw;
      }
      replaceFileThrough(path, fill, sync_);
    }
  }
  {
    // Recorded only after a successful write. The block ends the lock before wrote, which takes
    // mutex_ itself.
    const std::lock_guard lock(mutex_);
    made_folders_.insert(folder);
  }
  wrote(path);
}

// Two threads may both get false for one folder and both create it, which is harmless because
// create_directories accepts an existing folder.
bool BatchOutputs::madeFolder(const fs::path& folder) {
  const std::lock_guard lock(mutex_);
  return made_folders_.contains(folder);
}

// Unlike writeThrough, this makes no folder: the destination's must exist, and on the same file
// system as from, or the rename fails and HostError is thrown.
void BatchOutputs::move(const fs::path& from, const fs::path& path) {
  check(path);
  if (sync_ == FileSync::kFlushed) {
    // The contents are flushed before the rename, so that after a power loss the final name does
    // not lead to data that had not reached the disk.
    const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    // Saved at once because close may change errno.
    const int error = errno;
    if (fd >= 0) {
      ::close(fd);
    }
    if (!flushed) {
      throw HostError("cannot write " + path.string() + ": " + std::strerror(error));
    }
  }
  if (std::rename(from.c_str(), path.c_str()) != 0) {
    throw HostError("cannot write " + path.string() + ": " + std::strerror(errno));
  }
  wrote(path);
}

void BatchOutputs::flushFolders() {
  const std::lock_guard lock(mutex_);
  if (sync_ == FileSync::kFlushed) {
    for (const fs::path& folder : folders_) {
      flushDirectory(folder);
    }
  }
  // Emptied so that a later call flushes only folders recorded since.
  folders_.clear();
}

void BatchOutputs::check(const fs::path& path) const {
  if (const auto problem = outputProblem(inputs_, path)) {
    throw HostError(*problem);
  }
}

std::vector<fs::path> BatchOutputs::writtenFolders() const {
  const std::lock_guard lock(mutex_);
  std::vector<fs::path> folders(written_folders_.begin(), written_folders_.end());
  // Added even when nothing was written, so the list is not empty; it can name this folder twice.
  folders.push_back(out_directory_);
  return folders;
}

void BatchOutputs::wrote(const fs::path& path) {
  {
    const fs::path folder = path.parent_path();
    const std::lock_guard lock(mutex_);
    // A bare file name has an empty parent, which stands for the current folder.
    written_folders_.insert(folder.empty() ? fs::path(".") : folder);
  }
  if (sync_ != FileSync::kFlushed) {
    return;
  }
  // Each folder from the file's up to the one that holds out_directory: any of them may be new.
  const fs::path top = (fs::absolute(out_directory_) / "").lexically_normal().parent_path();
  const std::lock_guard lock(mutex_);
  // With out_directory /w/out, writing /w/out/a/x.png records /w/out/a, /w/out and then /w, which
  // holds the entry for out. The walk stops early at a folder already recorded, since an earlier
  // walk went on from there, and at the root for a path outside out_directory.
  for (fs::path folder = fs::absolute(path).lexically_normal().parent_path();;
       folder = folder.parent_path()) {
    if (!folders_.insert(folder).second || folder == top || !folder.has_relative_path()) {
      if (folder == top && top.has_relative_path()) {
        folders_.insert(top.parent_path());
      }
      break;
    }
  }
}

}  // namespace yomitas::host
