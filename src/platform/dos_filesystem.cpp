// MS-DOS file services on the host: each drive is a host directory, a DOS path is walked one
// component at a time through the directories' name tables, so nothing outside a drive is ever
// reached, and every host file is opened read-only. A search takes a sorted snapshot of the
// matching entries at find first (the name tables keep each directory in DOS-name order); find
// next only hands them out. A drive's root with shared names is never read here: its lookups
// and searches go through those names, and a search there looks at each entry only when find
// next comes to it, so that a chooser taking the first few hundred entries of a huge folder
// pays for those alone. The host is asked as little as keeps each call's meaning: the drive's
// folder is looked at again only after a call meets a missing entry, a file's bytes come in one
// host read as large as the file, and a file closed unread stays open for the open that follows.
#include "platform/dos_filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/dos_folder_names.h"
#include "platform/dos_host.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"

namespace yomitas::platform {
namespace {

constexpr std::size_t kDriveCount = 15;        // A: to O:
constexpr uint16_t kFirstHandle = 5;           // 0-4 are the standard devices
constexpr std::size_t kMaxDirectoryText = 63;  // function 47h fills 64 bytes with the NUL
constexpr std::size_t kMaxReadBytes = 0xFFFF;  // a count register's worth

namespace attribute {
constexpr uint8_t kReadOnly = 0x01;
constexpr uint8_t kHidden = 0x02;
constexpr uint8_t kSystem = 0x04;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kArchive = 0x20;
// Entries with these bits are found only when the search mask holds them too.
constexpr uint8_t kSpecial = kHidden | kSystem | kDirectory;
}  // namespace attribute

// A host directory laid over the DOS directory at (DOS names below the drive's root).
struct Mount {
  std::vector<std::string> at;
  std::string root;  // canonical host directory
};

struct Drive {
  std::string root;                             // canonical host directory
  std::vector<std::string> directory;           // current directory, DOS names below the root
  std::shared_ptr<const DosFolderNames> names;  // of the root, when shared
  std::vector<Mount> mounts;
  // The root's stat, taken when the drive is mapped and again when a call on the drive meets a
  // missing entry or a failing host call, to tell a drive whose directory has gone from a name
  // that is not there; empty while the directory is gone.
  std::optional<struct stat> root_info;

  const Mount* mountAt(std::span<const std::string> directory_names) const {
    for (const Mount& mount : mounts) {
      if (std::equal(mount.at.begin(), mount.at.end(), directory_names.begin(),
                     directory_names.end())) {
        return &mount;
      }
    }
    return nullptr;
  }
};

// The shared names of the drive when dir_info is of its root, otherwise nullptr.
const DosFolderNames* sharedNames(const Drive& drive, const struct stat& dir_info) {
  return drive.names != nullptr && drive.names->isFolder(dir_info) ? drive.names.get() : nullptr;
}

// What one host read takes in at most: a count image whole, with room to spare, in one call.
constexpr std::size_t kReadAheadLimit = std::size_t{1} << 20;

// Bytes read from the host ahead of the DOS reads that take them: a file is read in as large a
// host read as its size asks (within kReadAheadLimit), and the DOS reads are served from that.
class ReadAhead {
 public:
  // Copies up to out.size() held bytes into out; returns how many.
  std::size_t take(std::span<uint8_t> out) {
    const std::size_t count = std::min(out.size(), held_ - next_);
    std::copy_n(bytes_.get() + next_, count, out.data());
    next_ += count;
    return count;
  }
  bool empty() const { return next_ == held_; }
  bool used() const { return bytes_ != nullptr; }
  // One host read into the buffer (of `capacity` bytes, made at the first fill): the bytes it
  // gave (0 at the end of the file), or -1 with errno set.
  ssize_t fill(int fd, std::size_t capacity) {
    if (bytes_ == nullptr) {
      bytes_.reset(new uint8_t[capacity]);  // left as allocated: only what is read is used
      capacity_ = capacity;
    }
    next_ = 0;
    held_ = 0;
    ssize_t bytes = 0;
    bool blocking = false;
    for (;;) {
      bytes = ::read(fd, bytes_.get(), capacity_);
      if (bytes >= 0 || (errno != EINTR && (errno != EAGAIN || blocking))) {
        break;
      }
      // The open's O_NONBLOCK means nothing to a regular file's reads on a local disk; a file
      // system that honours it anyway gets the descriptor made blocking, once.
      if (errno == EAGAIN) {
        blocking = true;
        if (::fcntl(fd, F_SETFL, 0) != 0) {
          break;
        }
      }
    }
    held_ = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    return bytes;
  }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  std::size_t capacity_ = 0;
  std::size_t held_ = 0;
  std::size_t next_ = 0;
};

struct OpenFile {
  HostFd fd;
  uint8_t access = 0;
  std::string path;     // the host path it was opened by
  struct stat info {};  // of the open file, at its open
  ReadAhead ahead;
};

// A host file closed by DOS before anything was read from it, kept open for the next open: the
// program checks a file by opening and closing it, then opens it again to read it. The next open
// takes it only when the same path still leads to the same, unchanged file.
struct ParkedFile {
  HostFd fd;
  std::string path;
  struct stat info {};

  bool fits(const HostEntry& entry) const {
    const struct stat& now = entry.info;
    return fd.isOpen() && entry.path == path && now.st_dev == info.st_dev &&
           now.st_ino == info.st_ino && now.st_mode == info.st_mode &&
           now.st_ctim.tv_sec == info.st_ctim.tv_sec && now.st_ctim.tv_nsec == info.st_ctim.tv_nsec;
  }
};

struct FoundEntry {
  std::array<uint8_t, 13> name{};  // NUL-padded, as the DTA takes it
  uint8_t attribute = 0;
  DosStamp stamp;
  uint32_t size = 0;
};

// The process's (EMFILE) or the system's (ENFILE) descriptors have run out.
bool outOfDescriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

using DirectoryKey = std::pair<dev_t, ino_t>;

DirectoryKey keyOf(const struct stat& info) {
  return {info.st_dev, info.st_ino};
}

uint8_t attributeOf(const HostEntry& entry, const std::string& host_name) {
  uint8_t bits = attribute::kSystem;  // FIFOs, sockets, devices: never shown to a normal search
  if (entry.kind == HostKind::kFile) {
    bits = attribute::kArchive;
    if ((entry.info.st_mode & 0222) == 0) {
      bits |= attribute::kReadOnly;
    }
  } else if (entry.kind == HostKind::kDirectory) {
    bits = attribute::kDirectory;
  }
  if (host_name.starts_with('.')) {
    bits |= attribute::kHidden;
  }
  return bits;
}

FoundEntry foundEntry(std::string_view dos_name, uint8_t bits, const struct stat& info) {
  FoundEntry found;
  std::copy_n(dos_name.begin(), std::min(dos_name.size(), found.name.size() - 1),
              found.name.begin());
  found.attribute = bits;
  found.stamp = dosStamp(info.st_mtime);
  if ((bits & attribute::kDirectory) == 0) {
    found.size = static_cast<uint32_t>(std::min<off_t>(info.st_size, 0xFFFFFFFF));
  }
  return found;
}

void writeDta(Memory& memory, FarPointer dta_at, const FoundEntry& found) {
  const uint32_t base = dta_at.linear();
  memory.write8(base + dta::kAttribute, found.attribute);
  memory.write16(base + dta::kTime, found.stamp.time);
  memory.write16(base + dta::kDate, found.stamp.date);
  memory.write16(base + dta::kFileSize, static_cast<uint16_t>(found.size & 0xFFFF));
  memory.write16(base + dta::kFileSize + 2, static_cast<uint16_t>(found.size >> 16));
  for (std::size_t k = 0; k < found.name.size(); ++k) {
    memory.write8(static_cast<uint32_t>(base + dta::kName + k), found.name[k]);
  }
}

// The entry a search finds for one named host entry: nullopt when its DOS name does not match
// the pattern, when it is absent on the host (gone, or a link leading outside or nowhere) or
// when its attributes are not in the search's mask. dir_fd is the open directory or AT_FDCWD.
std::optional<FoundEntry> foundFor(const DosNameTable::Listed& named, const FcbName& pattern,
                                   uint8_t mask, int dir_fd, const std::string& dir_path,
                                   const std::string& root) {
  if (!fcbMatches(pattern, fcbName(named.dosName()))) {
    return std::nullopt;
  }
  const HostEntry entry = classifyHostEntry(dir_fd, dir_path, *named.host, root);
  const uint8_t bits = attributeOf(entry, *named.host);
  if (entry.kind == HostKind::kAbsent || (bits & attribute::kSpecial & ~mask) != 0) {
    return std::nullopt;
  }
  return foundEntry(named.dosName(), bits, entry.info);
}

// A search through shared names: the names stay alive and unchanged while it runs, so it walks
// their listing as find next asks, looking at each entry through the folder held open.
struct SharedSearch {
  std::shared_ptr<const DosFolderNames> names;
  HostFd folder;
  std::size_t next = 0;  // into names->listed()
  FcbName pattern{};
  uint8_t mask = 0;

  std::optional<FoundEntry> advance() {
    const std::vector<DosNameTable::Listed>& listed = names->listed();
    while (next < listed.size()) {
      if (auto found =
              foundFor(listed[next++], pattern, mask, folder.get(), names->root(), names->root())) {
        return found;
      }
    }
    return std::nullopt;
  }
};

// Where the directory part of a path leads.
struct Place {
  Drive* drive = nullptr;
  std::vector<std::string> directory;  // DOS names below the drive's root
  std::string host_path;
  struct stat info {};  // of host_path
  std::string root;     // what a link from here must stay inside: the drive's or a mount's root
};

}  // namespace

struct DosFileSystem::Impl {
  std::array<std::optional<Drive>, kDriveCount> drives;
  uint8_t current_drive = 0;
  std::function<uint8_t()> critical_error;
  HostNameConverter converter;
  std::map<DirectoryKey, DosNameTable> names;  // per host directory, for the whole run
  std::array<OpenFile, kMaxHandles> files;
  std::vector<FoundEntry> found;
  std::size_t next_found = 0;
  std::optional<SharedSearch> shared_search;  // after found, for a search through shared names
  ParkedFile parked;
  bool host_failed = false;  // a host call of the current DOS call met a missing entry or failed
  int host_error = 0;        // errno behind the last open or read that failed on a host call

  const Drive* mapped(std::size_t index) const {
    return index < kDriveCount && drives[index] ? &*drives[index] : nullptr;
  }
  // Walks the first `steps` components of path from the drive's root or current directory:
  // 3 for an unmapped drive or a directory that is not there, 15 when the drive's host
  // directory has gone (after asking the critical-error handler).
  uint16_t reach(const DosPath& path, std::size_t steps, Place& place);
  uint16_t reachDrive(std::optional<uint8_t> letter, Place& place);
  uint16_t driveGone(Drive& drive) const;
  uint16_t failedOn(Drive* drive, uint16_t status);
  static uint16_t enterMount(const Mount& mount, Place& place);
  static bool isMountPoint(const Place& place, const std::string& name) {
    std::vector<std::string> names = place.directory;
    names.push_back(name);
    return place.drive->mountAt(names) != nullptr;
  }
  void addMountEntries(const Place& place, const FcbName& pattern, uint8_t mask);
  HostEntry lookup(const Place& in, const std::string& dos_name);
  HostEntry classified(const Place& in, const std::string& host_name);
  void addDotEntries(const struct stat& info, const FcbName& pattern, uint8_t mask);
  uint16_t findShared(const Place& place, const FcbName& pattern, uint8_t mask);
  std::optional<FoundEntry> nextFound();
  uint16_t openFile(const HostEntry& entry, uint8_t access, OpenFile& file);
  HostFd openHost(const HostEntry& entry, struct stat& info);
  uint16_t read(OpenFile& file, std::span<uint8_t> buffer, uint16_t& count);
  void close(OpenFile& file);
  uint16_t open(DosText text, uint8_t access_mode, uint16_t& handle);
  uint16_t findFirst(DosText search, uint8_t mask);
  uint16_t changeDirectory(DosText text);
  OpenFile* fileOf(uint16_t handle);
};

uint16_t DosFileSystem::Impl::reachDrive(std::optional<uint8_t> letter, Place& place) {
  const uint8_t index = letter.value_or(current_drive);
  if (mapped(index) == nullptr) {
    return dos_error::kPathNotFound;
  }
  host_failed = false;
  place.drive = &*drives[index];
  place.host_path = place.drive->root;
  place.root = place.drive->root;
  if (!place.drive->root_info) {
    if (const uint16_t status = driveGone(*place.drive)) {
      return status;
    }
  }
  place.info = *place.drive->root_info;
  return dos_error::kNone;
}

// Looks at the drive's directory again: kInvalidDrive, after INT 24h, when it has gone (or is no
// longer a directory), otherwise kNone with its stat taken anew.
uint16_t DosFileSystem::Impl::driveGone(Drive& drive) const {
  struct stat info {};
  if (::stat(drive.root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    drive.root_info.reset();
    // INT 24h. Whatever the handler answers, the call fails: a retry would meet the same missing
    // directory, and the program's own handler always answers fail.
    if (critical_error) {
      critical_error();
    }
    return dos_error::kInvalidDrive;
  }
  drive.root_info = info;
  return dos_error::kNone;
}

// A call on the drive that failed: when the host said no (an entry missing or a call refused),
// the drive's directory, stat'ed once while all goes well, is looked at again, so that a
// directory that has gone fails as an invalid drive, as it would have at the call's first look.
// A name the DOS names lack fails without asking the host, and so without a look.
uint16_t DosFileSystem::Impl::failedOn(Drive* drive, uint16_t status) {
  const bool asked_host = std::exchange(host_failed, false);
  if (status == dos_error::kNone || !asked_host || drive == nullptr || !drive->root_info) {
    return status;
  }
  const uint16_t gone = driveGone(*drive);
  return gone != dos_error::kNone ? gone : status;
}

uint16_t DosFileSystem::Impl::reach(const DosPath& path, std::size_t steps, Place& place) {
  if (const uint16_t status = reachDrive(path.drive, place)) {
    return status;
  }
  place.directory = path.rooted ? std::vector<std::string>{} : place.drive->directory;
  for (std::size_t k = 0; k < steps; ++k) {
    stepDirectory(place.directory, path.components[k]);
  }
  // ".." was applied to the DOS names above, so the host walk only ever goes down.
  for (std::size_t depth = 0; depth < place.directory.size(); ++depth) {
    if (const Mount* mount = place.drive->mountAt(std::span(place.directory).first(depth + 1))) {
      if (const uint16_t status = enterMount(*mount, place)) {
        return failedOn(place.drive, status);
      }
      continue;
    }
    HostEntry entry = lookup(place, place.directory[depth]);
    if (entry.kind != HostKind::kDirectory) {
      return failedOn(place.drive, dos_error::kPathNotFound);
    }
    place.host_path = std::move(entry.path);
    place.info = entry.info;
  }
  return dos_error::kNone;
}

uint16_t DosFileSystem::Impl::enterMount(const Mount& mount, Place& place) {
  struct stat info {};
  if (::stat(mount.root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return dos_error::kPathNotFound;
  }
  place.host_path = mount.root;
  place.info = info;
  place.root = mount.root;
  return dos_error::kNone;
}

// The parent of a mount lists it as a directory, in place of any entry of that name the drive's
// own directory holds there, and in the DOS-name order of the rest.
void DosFileSystem::Impl::addMountEntries(const Place& place, const FcbName& pattern,
                                          uint8_t mask) {
  for (const Mount& mount : place.drive->mounts) {
    if (mount.at.size() != place.directory.size() + 1 ||
        !std::equal(place.directory.begin(), place.directory.end(), mount.at.begin())) {
      continue;
    }
    const std::string& name = mount.at.back();
    const auto named = [&name](const FoundEntry& entry) {
      return std::string_view(reinterpret_cast<const char*>(entry.name.data())) == name;
    };
    found.erase(std::remove_if(found.begin(), found.end(), named), found.end());
    struct stat info {};
    if ((mask & attribute::kDirectory) == 0 || !fcbMatches(pattern, fcbName(name)) ||
        ::stat(mount.root.c_str(), &info) != 0) {
      continue;
    }
    const auto after = std::find_if(found.begin(), found.end(), [&name](const FoundEntry& entry) {
      const std::string_view other(reinterpret_cast<const char*>(entry.name.data()));
      return other != "." && other != ".." && other > name;
    });
    found.insert(after, foundEntry(name, attribute::kDirectory, info));
  }
}

HostEntry DosFileSystem::Impl::lookup(const Place& in, const std::string& dos_name) {
  if (dos_name.empty()) {
    return {};
  }
  if (const DosFolderNames* shared = sharedNames(*in.drive, in.info)) {
    // The folder as its names were read: nothing to read again for a name they lack.
    const std::string* host = shared->hostName(dos_name);
    return host == nullptr ? HostEntry{} : classified(in, *host);
  }
  DosNameTable& table = names[keyOf(in.info)];
  if (const std::string* host = table.hostName(dos_name)) {
    HostEntry entry = classifyHostEntry(AT_FDCWD, in.host_path, *host, in.root);
    if (entry.kind != HostKind::kAbsent) {
      return entry;
    }
  }
  // Not known, or gone since the directory was last read: read it again.
  HostDirectoryReader reader(in.host_path);
  if (!reader.isOpen()) {
    host_failed = true;
    host_error = reader.error();
    return {};
  }
  table.update(readEntryNames(reader, in.host_path, in.root), converter);
  const std::string* host = table.hostName(dos_name);
  return host == nullptr ? HostEntry{} : classified(in, *host);
}

HostEntry DosFileSystem::Impl::classified(const Place& in, const std::string& host_name) {
  HostEntry entry = classifyHostEntry(AT_FDCWD, in.host_path, host_name, in.root);
  host_failed = host_failed || entry.kind == HostKind::kAbsent;
  return entry;
}

void DosFileSystem::Impl::addDotEntries(const struct stat& info, const FcbName& pattern,
                                        uint8_t mask) {
  // A subdirectory's "." and ".." carry the date the directory was made, as on a FAT disk.
  if ((mask & attribute::kDirectory) == 0) {
    return;
  }
  for (const std::string_view dots : {".", ".."}) {
    if (fcbMatches(pattern, fcbName(dots))) {
      found.push_back(foundEntry(dots, attribute::kDirectory, info));
    }
  }
}

uint16_t DosFileSystem::Impl::findShared(const Place& place, const FcbName& pattern, uint8_t mask) {
  // Opened for reading, though never read, to fail as a drive reading the folder itself would
  // on a folder it may not read.
  HostFd folder(::open(place.host_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) {
    host_failed = true;
    return failedOn(place.drive,
                    errno == EACCES ? dos_error::kAccessDenied : dos_error::kPathNotFound);
  }
  shared_search = SharedSearch{place.drive->names, std::move(folder), 0, pattern, mask};
  std::optional<FoundEntry> first = shared_search->advance();
  if (!first) {
    shared_search.reset();
    host_failed = true;  // the names may have been there and gone with the folder
    return failedOn(place.drive, dos_error::kFileNotFound);
  }
  found.push_back(*first);
  return dos_error::kNone;
}

std::optional<FoundEntry> DosFileSystem::Impl::nextFound() {
  if (next_found < found.size()) {
    return found[next_found++];
  }
  return shared_search ? shared_search->advance() : std::nullopt;
}

uint16_t DosFileSystem::Impl::findFirst(DosText search, uint8_t mask) {
  found.clear();
  next_found = 0;
  shared_search.reset();
  const std::optional<DosPath> path = parseDosPath(search, kMaxPath);
  if (!path) {
    return dos_error::kPathNotFound;
  }
  Place place;
  if (const uint16_t status = reach(*path, path->components.size() - 1, place)) {
    return status;
  }
  if (path->components.back().empty()) {
    return dos_error::kFileNotFound;  // "A:\DATA\" names no entry
  }
  const FcbName pattern = fcbName(path->components.back());
  // A shared listing knows nothing of folders laid over the drive, so a drive with any lists
  // its own.
  if (place.drive->mounts.empty() && sharedNames(*place.drive, place.info) != nullptr) {
    return findShared(place, pattern, mask);
  }
  HostDirectoryReader reader(place.host_path);
  if (!reader.isOpen()) {
    host_failed = true;
    return failedOn(place.drive,
                    reader.error() == EACCES ? dos_error::kAccessDenied : dos_error::kPathNotFound);
  }
  DosNameTable& table = names[keyOf(reader.info())];
  const std::vector<DosNameTable::Listed>& listed =
      table.update(readEntryNames(reader, place.host_path, place.root), converter);

  if (!place.directory.empty()) {
    addDotEntries(reader.info(), pattern, mask);
  }
  found.reserve(found.size() + listed.size());
  for (const DosNameTable::Listed& named : listed) {
    if (auto entry = foundFor(named, pattern, mask, reader.fd(), place.host_path, place.root)) {
      found.push_back(*entry);
    }
  }
  addMountEntries(place, pattern, mask);
  return found.empty() ? dos_error::kFileNotFound : dos_error::kNone;
}

// Opened without blocking and without following a link, then checked: only a regular file is
// a file, whatever the entry was when it was looked up. A file parked by the last close is taken
// instead when the entry is still that file, unchanged.
HostFd DosFileSystem::Impl::openHost(const HostEntry& entry, struct stat& info) {
  if (parked.fits(entry)) {
    info = parked.info;
    return std::move(parked.fd);
  }
  parked.fd.reset();
  HostFd fd(::open(entry.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (fd.isOpen() && ::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    fd.reset();
    errno = error;
  }
  return fd;
}

uint16_t DosFileSystem::Impl::openFile(const HostEntry& entry, uint8_t access, OpenFile& file) {
  struct stat info {};
  HostFd fd = openHost(entry, info);
  if (!fd.isOpen()) {
    host_error = errno;
    host_failed = true;
    if (outOfDescriptors(errno)) {
      return dos_error::kTooManyOpenFiles;
    }
    return errno == ENOENT ? dos_error::kFileNotFound : dos_error::kAccessDenied;
  }
  if (!S_ISREG(info.st_mode)) {
    return dos_error::kAccessDenied;
  }
  // The permission bits stand for DOS's attributes, also for root, who could read anything:
  // no read bit at all is a file nobody may open, no write bit is DOS's read-only attribute.
  if ((info.st_mode & 0444) == 0 || (access != 0 && (info.st_mode & 0222) == 0)) {
    return dos_error::kAccessDenied;
  }
  // A file on a read-only mount is as unwritable as one on a write-protected disk.
  struct statvfs volume {};
  if (access != 0 && (::fstatvfs(fd.get(), &volume) != 0 || (volume.f_flag & ST_RDONLY) != 0)) {
    return dos_error::kAccessDenied;
  }
  // O_NONBLOCK stays set: it kept the open from waiting on a FIFO, and a regular file's reads
  // never wait for it.
  file.fd = std::move(fd);
  file.access = access;
  file.path = entry.path;
  file.info = info;
  file.ahead = ReadAhead();
  return dos_error::kNone;
}

uint16_t DosFileSystem::Impl::open(DosText text, uint8_t access_mode, uint16_t& handle) {
  handle = 0;
  host_error = 0;
  const uint8_t access = access_mode & 0x07;
  const uint8_t sharing = (access_mode >> 4) & 0x07;
  if (access > 2 || sharing > 4 || (access_mode & 0x08) != 0) {
    return dos_error::kInvalidAccessCode;
  }
  const auto free_file = std::find_if(files.begin(), files.end(),
                                      [](const OpenFile& file) { return !file.fd.isOpen(); });
  if (free_file == files.end()) {
    return dos_error::kTooManyOpenFiles;
  }
  const std::optional<DosPath> path = parseDosPath(text, kMaxPath);
  if (!path) {
    return dos_error::kPathNotFound;
  }
  Place place;
  if (const uint16_t status = reach(*path, path->components.size() - 1, place)) {
    return status;
  }
  const std::string name = canonicalDosName(path->components.back());
  if (name == "." || name == ".." || isMountPoint(place, name)) {
    return dos_error::kAccessDenied;  // a directory, which never opens as a file
  }
  const HostEntry entry = lookup(place, name);
  if (entry.kind == HostKind::kAbsent) {
    // A directory that could not be read for want of descriptors hides no name: it is the
    // descriptors that ran out.
    return outOfDescriptors(host_error) ? dos_error::kTooManyOpenFiles
                                        : failedOn(place.drive, dos_error::kFileNotFound);
  }
  if (entry.kind != HostKind::kFile) {
    return dos_error::kAccessDenied;  // a directory, FIFO, socket or device: never opened
  }
  if (const uint16_t status = openFile(entry, access, *free_file)) {
    return status == dos_error::kTooManyOpenFiles ? status : failedOn(place.drive, status);
  }
  handle = static_cast<uint16_t>(kFirstHandle + (free_file - files.begin()));
  return dos_error::kNone;
}

// As many bytes as asked, from what was read ahead and, when that runs out, from one more host
// read at a time, until the file ends.
uint16_t DosFileSystem::Impl::read(OpenFile& file, std::span<uint8_t> buffer, uint16_t& count) {
  host_error = 0;
  const std::size_t wanted = std::min(buffer.size(), kMaxReadBytes);
  // Room for the whole file as its size was at the open, and never less than one DOS read.
  const std::size_t capacity =
      std::clamp<std::size_t>(static_cast<std::size_t>(std::max<off_t>(file.info.st_size, 0)) + 1,
                              kMaxReadBytes, kReadAheadLimit);
  std::size_t got = 0;
  while (got < wanted) {
    if (file.ahead.empty()) {
      const ssize_t bytes = file.ahead.fill(file.fd.get(), capacity);
      if (bytes < 0) {
        host_error = errno;
        count = static_cast<uint16_t>(got);
        return dos_error::kAccessDenied;
      }
      if (bytes == 0) {
        break;
      }
    }
    got += file.ahead.take(buffer.subspan(got, wanted - got));
  }
  count = static_cast<uint16_t>(got);
  return dos_error::kNone;
}

void DosFileSystem::Impl::close(OpenFile& file) {
  if (file.ahead.used()) {
    file.fd.reset();
  } else {
    parked = ParkedFile{std::move(file.fd), std::move(file.path), file.info};
  }
  file.path.clear();
  file.ahead = ReadAhead();
}

uint16_t DosFileSystem::Impl::changeDirectory(DosText text) {
  std::optional<DosPath> path = parseDosPath(text, kMaxPath);
  if (!path) {
    return dos_error::kPathNotFound;
  }
  if (path->components.back().empty()) {
    if (path->components.size() == 1 && !path->rooted) {
      return dos_error::kPathNotFound;  // no directory named at all
    }
    path->components.pop_back();  // "A:\DATA\" is "A:\DATA"
  }
  Place place;
  if (const uint16_t status = reach(*path, path->components.size(), place)) {
    return status;
  }
  if (joinDirectory(place.directory).size() > kMaxDirectoryText) {
    return dos_error::kPathNotFound;
  }
  place.drive->directory = std::move(place.directory);
  return dos_error::kNone;
}

OpenFile* DosFileSystem::Impl::fileOf(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kMaxHandles) {
    return nullptr;
  }
  OpenFile& file = files[handle - kFirstHandle];
  return file.fd.isOpen() ? &file : nullptr;
}

DosFileSystem::DosFileSystem(const std::vector<DriveMapping>& drives, Memory& memory,
                             std::function<uint8_t()> critical_error)
    : impl_(std::make_unique<Impl>()), memory_(memory) {
  impl_->critical_error = std::move(critical_error);
  for (const DriveMapping& mapping : drives) {
    const char letter =
        mapping.letter >= 'a' ? static_cast<char>(mapping.letter - 'a' + 'A') : mapping.letter;
    if (letter < 'A' || letter > 'O') {
      throw std::invalid_argument("drive letter outside A..O");
    }
    // The first look at the directory is the drive's first stat of its root, too.
    struct stat info {};
    if (::stat(mapping.directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      throw std::invalid_argument("drive directory does not exist: " + mapping.directory.string());
    }
    std::optional<Drive>& drive = impl_->drives[static_cast<std::size_t>(letter - 'A')];
    if (drive) {
      throw std::invalid_argument(std::string("drive mapped twice: ") + letter);
    }
    // Names read for a batch carry the folder's resolved path; a drive given that same path
    // need not resolve it again (a system call for each of its parts, for every image).
    std::string root = mapping.names != nullptr && mapping.directory == mapping.names->root()
                           ? mapping.names->root()
                           : std::filesystem::canonical(mapping.directory).string();
    drive = Drive{std::move(root), {}, mapping.names, {}, info};
    if (drive->names != nullptr && drive->names->root() != drive->root) {
      throw std::invalid_argument("folder names read from " + drive->names->root() +
                                  " given to drive " + letter + ": " + drive->root);
    }
  }
  const auto first =
      std::find_if(impl_->drives.begin(), impl_->drives.end(),
                   [](const std::optional<Drive>& drive) { return drive.has_value(); });
  if (first != impl_->drives.end()) {
    impl_->current_drive = static_cast<uint8_t>(first - impl_->drives.begin());
  }
}

DosFileSystem::~DosFileSystem() = default;

void DosFileSystem::mount(const DirectoryMount& mount) {
  const char letter =
      mount.letter >= 'a' ? static_cast<char>(mount.letter - 'a' + 'A') : mount.letter;
  const std::size_t index = static_cast<std::size_t>(letter - 'A');
  if (letter < 'A' || letter > 'O' || !impl_->drives[index]) {
    throw std::invalid_argument(std::string("mount on a drive that is not mapped: ") + letter);
  }
  Drive& drive = *impl_->drives[index];
  if (mount.at.empty() || drive.mountAt(mount.at) != nullptr) {
    throw std::invalid_argument("mount at the root or twice at one place");
  }
  std::error_code error;
  if (!std::filesystem::is_directory(mount.directory, error)) {
    throw std::invalid_argument("mounted directory does not exist: " + mount.directory.string());
  }
  drive.mounts.push_back(Mount{mount.at, std::filesystem::canonical(mount.directory).string()});
}

uint16_t DosFileSystem::open(DosText path, uint8_t access_mode, uint16_t& handle) {
  return impl_->open(path, access_mode, handle);
}

uint16_t DosFileSystem::read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count) {
  count = 0;
  OpenFile* file = impl_->fileOf(handle);
  if (file == nullptr) {
    return dos_error::kInvalidHandle;
  }
  if (file->access == 1) {
    return dos_error::kAccessDenied;  // opened for writing only
  }
  return impl_->read(*file, buffer, count);
}

uint16_t DosFileSystem::close(uint16_t handle) {
  OpenFile* file = impl_->fileOf(handle);
  if (file == nullptr) {
    return dos_error::kInvalidHandle;
  }
  impl_->close(*file);
  return dos_error::kNone;
}

int DosFileSystem::lastHostError() const {
  return impl_->host_error;
}

uint16_t DosFileSystem::findFirst(DosText search, uint8_t attribute_mask) {
  const uint16_t status = impl_->findFirst(search, attribute_mask);
  return status == dos_error::kNone ? findNext() : status;
}

uint16_t DosFileSystem::findNext() {
  const std::optional<FoundEntry> found = impl_->nextFound();
  if (!found) {
    return dos_error::kNoMoreFiles;
  }
  writeDta(memory_, dta_, *found);
  return dos_error::kNone;
}

uint8_t DosFileSystem::currentDrive() const {
  return impl_->current_drive;
}

uint16_t DosFileSystem::setCurrentDrive(uint8_t drive) {
  if (impl_->mapped(drive) == nullptr) {
    return dos_error::kInvalidDrive;
  }
  impl_->current_drive = drive;
  return dos_error::kNone;
}

uint16_t DosFileSystem::currentDirectory(uint8_t drive, std::span<uint8_t, 64> out) const {
  const Drive* mapped = impl_->mapped(drive == 0 ? impl_->current_drive : drive - 1u);
  if (mapped == nullptr) {
    return dos_error::kInvalidDrive;
  }
  const std::string text = joinDirectory(mapped->directory);
  const std::size_t length = std::min(text.size(), out.size() - 1);
  std::copy_n(text.begin(), length, out.begin());
  out[length] = 0;
  return dos_error::kNone;
}

uint16_t DosFileSystem::changeDirectory(DosText path) {
  return impl_->changeDirectory(path);
}

uint16_t DosFileSystem::deviceQuery(uint8_t drive, bool& remote) const {
  remote = false;
  // Drive 0 is the current drive, as for every DOS call that takes a 1-based drive number.
  const bool exists = impl_->mapped(drive == 0 ? impl_->current_drive : drive - 1u) != nullptr;
  return exists ? dos_error::kNone : dos_error::kInvalidDrive;
}

}  // namespace yomitas::platform
