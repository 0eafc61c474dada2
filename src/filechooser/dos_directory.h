// The MS-DOS directory services of the chooser and the viewer's start-up: drive count, current
// drive and directory, opening and closing a file, listing a directory as FileEntry lines with an
// extension filter, and the directory part of a full path. Texts are blank-padded Shift-JIS byte
// strings; before one goes to MS-DOS it is copied without its trailing blanks into a
// NUL-terminated work area, and a text too long for that area is refused, never cut short.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "filechooser/file_entry.h"
#include "platform/machine.h"

namespace yomitas::filechooser {

class DosDirectory {
 public:
  static constexpr std::size_t kWorkAreaBytes = 79;

  explicit DosDirectory(platform::Machine& machine);

  void dosDriveCount(int32_t& count);
  // exists := 1 when drive (1 for A) exists, by the same device query that dosDriveCount counts.
  void dosDriveExists(int32_t drive, int32_t& exists);
  void dosCurrentDrive(int32_t& drive);
  // text receives "X:\" and the drive's current directory from its first byte; the bytes after
  // it keep what they held. status is always 0.
  void dosCurrentDir(int32_t drive, std::span<uint8_t> text, int32_t& status);
  void dosOpenRW(std::span<const uint8_t> path, int32_t& handle, int32_t& status);
  // The same for reading only: whether a file can be read, which is all a viewer asks.
  void dosOpenRead(std::span<const uint8_t> path, int32_t& handle, int32_t& status);
  void dosClose(int32_t handle, int32_t& status);
  // Lists the directory of search (for example A:\ECHODATA\*.IMG: all subdirectories, the parent
  // and the files whose extension is IMG) into entries, at most max of them and never more than
  // entries holds. status: 0, or the DOS code that ended the search (18 at the directory's end).
  void dosListDir(int32_t max, std::span<const uint8_t> search, std::span<FileEntry> entries,
                  int32_t& count, int32_t& status);
  // The source's directory part up to its last "\" before the first ".", blank-padded in text.
  void dosBaseDir(std::span<const uint8_t> source, std::span<uint8_t> text, int32_t& length);

 private:
  using WorkArea = std::array<uint8_t, kWorkAreaBytes + 1>;

  static bool makeWorkArea(std::span<const uint8_t> text, WorkArea& work);
  void open(std::span<const uint8_t> path, uint8_t access_mode, int32_t& handle, int32_t& status);
  void formatEntry(const std::array<uint8_t, 3>& filter, FileEntry& entry, bool& counted) const;

  platform::Machine& machine_;
  platform::FarPointer find_buffer_;  // the 43-byte disk transfer area, in machine memory
};

}  // namespace yomitas::filechooser
