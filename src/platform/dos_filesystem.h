// MS-DOS file services on the host file system: drives A: to O: mapped to host directories,
// a current directory per drive, file handles, find first/next into the disk transfer area, and
// DOS error codes. Host names appear as DOS names (upper case, 8.3, Shift-JIS); names that do not
// fit get a stable ~N alias; a drive's root may take names read once for many machines
// (DosFolderNames). Nothing outside a drive's directory is ever reached, only regular
// files open as files, and nothing on a drive is ever written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/memory.h"

namespace yomitas::platform {

// MS-DOS error codes the program sees.
namespace dos_error {
inline constexpr uint16_t kNone = 0;
inline constexpr uint16_t kFileNotFound = 2;
inline constexpr uint16_t kPathNotFound = 3;
inline constexpr uint16_t kTooManyOpenFiles = 4;
inline constexpr uint16_t kAccessDenied = 5;
inline constexpr uint16_t kInvalidHandle = 6;
inline constexpr uint16_t kInvalidAccessCode = 12;
inline constexpr uint16_t kInvalidData = 13;
inline constexpr uint16_t kInvalidDrive = 15;
inline constexpr uint16_t kNoMoreFiles = 18;
}  // namespace dos_error

// Offsets in the 43-byte disk transfer area that find first/next fill.
namespace dta {
inline constexpr std::size_t kSize = 43;
inline constexpr std::size_t kAttribute = 21;
inline constexpr std::size_t kTime = 22;
inline constexpr std::size_t kDate = 24;
inline constexpr std::size_t kFileSize = 26;
inline constexpr std::size_t kName = 30;  // 13 bytes, NUL-terminated
}  // namespace dta

class DosFolderNames;

struct DriveMapping {
  char letter = 'A';  // 'A'..'O'
  std::filesystem::path directory;
  // The DOS names of directory, read once and shared with other machines; null for a drive
  // that names its root itself. How a drive given them sees a folder that has changed since is
  // said in dos_folder_names.h.
  std::shared_ptr<const DosFolderNames> names = nullptr;
};

// A host directory laid over one directory of a mapped drive, as DOS's JOIN lays a drive into a
// directory: the DOS path at (upper-case names below the drive's root, such as {"ECHODATA"})
// shows the host directory's entries, and its parent lists it as a directory whether or not the
// drive's own directory holds one of that name.
struct DirectoryMount {
  char letter = 'A';
  std::vector<std::string> at;
  std::filesystem::path directory;
};

// Paths and search texts are byte strings as the program holds them (Shift-JIS); a NUL or the
// end of the span ends them.
using DosText = std::span<const uint8_t>;

class DosFileSystem {
 public:
  static constexpr int kMaxHandles = 15;  // handles 5.. of a 20-entry process table
  static constexpr std::size_t kMaxPath = 79;

  // critical_error stands for INT 24h: called when a drive's directory cannot be reached; it
  // answers the DOS action code (3 = fail the call). Throws std::invalid_argument for a bad
  // mapping (letter outside A..O, a directory that does not exist, or names read from another
  // directory).
  DosFileSystem(const std::vector<DriveMapping>& drives, Memory& memory,
                std::function<uint8_t()> critical_error);
  ~DosFileSystem();
  DosFileSystem(const DosFileSystem&) = delete;
  DosFileSystem& operator=(const DosFileSystem&) = delete;

  // Lays a host directory over a directory of a mapped drive. Throws std::invalid_argument for
  // an unmapped drive, an empty or repeated place, or a directory that does not exist.
  void mount(const DirectoryMount& mount);

  // Function 3Dh. Access mode 0 read, 1 write, 2 read/write; every host file is opened read-only,
  // and modes 1 and 2 fail with 5 on a file the host would not let us write; 4 when the handles
  // or the host's descriptors have run out.
  uint16_t open(DosText path, uint8_t access_mode, uint16_t& handle);
  // Function 3Fh: up to buffer.size() bytes; count gets how many were read.
  uint16_t read(uint16_t handle, std::span<uint8_t> buffer, uint16_t& count);
  uint16_t close(uint16_t handle);  // 3Eh
  // The host's errno behind the last open or read that failed on a host call (EMFILE behind a
  // 4, EACCES or EIO behind a 5), or 0 when it failed on no host call.
  int lastHostError() const;

  void setDta(FarPointer dta) { dta_ = dta; }  // 1Ah
  FarPointer dta() const { return dta_; }
  uint16_t findFirst(DosText search, uint8_t attribute_mask);  // 4Eh
  uint16_t findNext();                                         // 4Fh

  uint8_t currentDrive() const;             // 19h: 0 = A
  uint16_t setCurrentDrive(uint8_t drive);  // 0Eh: 0 = A
  // 47h: drive 0 = the current one, 1 = A. out receives the directory without drive and leading
  // backslash, NUL-terminated (empty for the root).
  uint16_t currentDirectory(uint8_t drive, std::span<uint8_t, 64> out) const;
  uint16_t changeDirectory(DosText path);  // 3Bh
  // 4409h: 0 for a drive that exists (1 = A), 15 otherwise; remote is always false.
  uint16_t deviceQuery(uint8_t drive, bool& remote) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Memory& memory_;
  FarPointer dta_{};
};

}  // namespace yomitas::platform
