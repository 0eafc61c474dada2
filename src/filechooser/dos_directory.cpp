/*
 * Answers questions about drives, directories and files through the machine's DOS calls, and turns
 * directory hits into fixed-width text lines. Paths first go through makeWorkArea; one that it
 * refuses is reported as path not found, without an open or a search. A listing sets the transfer
 * area, starts the search, and has formatEntry read a hit from find_buffer_ before the next
 * findNext replaces it. Since that buffer is shared, two listings on one object must not be
 * interleaved.
 */
#include "filechooser/dos_directory.h"

#include <algorithm>

#include "console/text.h"
#include "filechooser/path_text.h"

namespace yomitas::filechooser {
namespace {

namespace dta = platform::dta;

constexpr uint8_t kDirectoryAttribute = 0x10;

void putText(FileEntry& entry, std::size_t at, const char* text) {
  for (std::size_t i = 0; text[i] != 0 && at + i < entry.size(); ++i) {
    entry[at + i] = static_cast<uint8_t>(text[i]);
  }
}

// value must lie in 0 to 99, or the first byte would run past '9'. The year is kept there by %
// 100, the month and day by their bit masks.
void putTwoDigits(FileEntry& entry, std::size_t at, int value) {
  entry[at] = static_cast<uint8_t>('0' + value / 10);
  entry[at + 1] = static_cast<uint8_t>('0' + value % 10);
}

}  // namespace

DosDirectory::DosDirectory(platform::Machine& machine)
    : machine_(machine), find_buffer_(machine.memory().allocate(dta::kSize)) {}

bool DosDirectory::makeWorkArea(std::span<const uint8_t> text, WorkArea& work) {
  return console::toDosWorkArea(text, work);
}

void DosDirectory::dosDriveCount(int32_t& count) {
  count = 0;
  for (uint8_t drive = 15; drive >= 1; --drive) {
    bool remote = false;
    if (machine_.dos().deviceQuery(drive, remote) == platform::dos_error::kNone) {
      ++count;
    }
  }
}

void DosDirectory::dosCurrentDrive(int32_t& drive) {
  // DOS counts drives from 0 for A; the chooser counts from 1.
  drive = machine_.dos().currentDrive() + 1;
}

void DosDirectory::dosCurrentDir(int32_t drive, std::span<uint8_t> text, int32_t& status) {
  std::array<uint8_t, 64> directory{};
  machine_.dos().currentDirectory(static_cast<uint8_t>(drive & 0xFF),
                                  std::span<uint8_t, 64>(directory));
  // Drive 1 gives 64 + 1 = 65, the letter A. The array holds the three prefix bytes and all 64
  // directory bytes, so the loop below stays inside it even if no zero byte ends the directory.
  std::array<uint8_t, 3 + 64> result{static_cast<uint8_t>((64 + (drive & 0xFF)) & 0xFF), ':', '\\'};
  std::size_t length = 3;
  for (std::size_t i = 0; i < directory.size() && directory[i] != 0; ++i) {
    result[length++] = directory[i];
  }
  std::copy_n(result.begin(), std::min(length, text.size()), text.begin());
  status = 0;
}

void DosDirectory::dosDriveExists(int32_t drive, int32_t& exists) {
  bool remote = false;
  // The range is tested before the cast: 257 narrowed to a byte would be 1 and would ask about
  // drive A.
  exists =
      drive >= 1 && drive <= 15 &&
      machine_.dos().deviceQuery(static_cast<uint8_t>(drive), remote) == platform::dos_error::kNone;
}

void DosDirectory::dosOpenRW(std::span<const uint8_t> path, int32_t& handle, int32_t& status) {
  open(path, 2, handle, status);
}

void DosDirectory::dosOpenRead(std::span<const uint8_t> path, int32_t& handle, int32_t& status) {
  open(path, 0, handle, status);
}

void DosDirectory::open(std::span<const uint8_t> path, uint8_t access_mode, int32_t& handle,
                        int32_t& status) {
  WorkArea work{};
  // handle stays 0 unless the open succeeds; status tells the two cases apart.
  handle = 0;
  if (!makeWorkArea(path, work)) {
    status = platform::dos_error::kPathNotFound;
    return;
  }
  uint16_t dos_handle = 0;
  status = machine_.dos().open(work, access_mode, dos_handle);
  if (status == 0) {
    handle = dos_handle;
  }
}

void DosDirectory::dosClose(int32_t handle, int32_t& status) {
  status = machine_.dos().close(static_cast<uint16_t>(handle & 0xFFFF));
}

void DosDirectory::dosListDir(int32_t max, std::span<const uint8_t> search,
                              std::span<FileEntry> entries, int32_t& count, int32_t& status) {
  count = 0;
  auto& dos = machine_.dos();
  // Must come before findFirst: DOS delivers each hit into the current transfer area, and
  // formatEntry reads it from find_buffer_.
  dos.setDta(find_buffer_);
  WorkArea work{};
  if (!makeWorkArea(search, work)) {
    status = platform::dos_error::kPathNotFound;
    return;
  }
  // A:\ECHODATA\*.IMG is searched as A:\ECHODATA\*.* and the extension kept as the filter; with
  // no "." the filter is three zero bytes, which no name matches. The "." is looked for in the
  // last component only, so a directory name with a dot (A:\DATA.OLD\*.IMG) stays as it is.
  std::array<uint8_t, 3> filter{};
  const auto end = std::find(work.begin(), work.end(), uint8_t{0});
  const auto length = static_cast<std::size_t>(end - work.begin());
  // For A:\ECHODATA\*.IMG the separator is at 11, the component starts at 12 and the dot is at 13;
  // the filter becomes IMG and the area A:\ECHODATA\*.*.
  const auto separator = lastCharacter(work, length, '\\');
  const std::size_t component = separator ? *separator + 1 : 0;
  const auto dot =
      std::find(work.begin() + static_cast<std::ptrdiff_t>(component), end, uint8_t{'.'});
  if (dot != end) {
    // The area holds at most 79 bytes and a NUL, so the "*" and the filter bytes lie inside it.
    for (std::size_t k = 0; k < filter.size() && dot + 1 + static_cast<std::ptrdiff_t>(k) < end;
         ++k) {
      filter[k] = dot[1 + static_cast<std::ptrdiff_t>(k)];
    }
    dot[1] = '*';
    std::fill(dot + 2, work.end(), uint8_t{0});
  }
  // Never more entries than the caller has room for, whatever max says.
  const auto room = static_cast<int32_t>(std::min<std::size_t>(entries.size(), 0x7FFFFFFF));
  const int32_t limit = std::min(max, room);
  status = dos.findFirst(work, kDirectoryAttribute);
  // A rejected hit leaves count alone, so the next hit reuses the same slot. The test at the top
  // guards the slot when limit is 0 or negative; the one before findNext ends a full list with
  // status still 0.
  while (status == 0) {
    if (count >= limit) {
      break;
    }
    bool counted = false;
    formatEntry(filter, entries[static_cast<std::size_t>(count)], counted);
    if (counted) {
      ++count;
    }
    if (count >= limit) {
      break;
    }
    status = dos.findNext();
  }
}

void DosDirectory::formatEntry(const std::array<uint8_t, 3>& filter, FileEntry& entry,
                               bool& counted) const {
  const auto found = machine_.memory().span(find_buffer_, dta::kSize);
  const uint8_t attribute = found[dta::kAttribute];
  const uint16_t date = static_cast<uint16_t>(found[dta::kDate] | (found[dta::kDate + 1] << 8));
  std::array<uint8_t, 13> name{};
  std::copy_n(found.begin() + dta::kName, 13, name.begin());
  // Forces an end inside the array, so name_length is at most 12.
  name[12] = 0;
  const auto name_length =
      static_cast<std::size_t>(std::find(name.begin(), name.end(), uint8_t{0}) - name.begin());
  counted = false;
  if (name_length == 1 && name[0] == '.') {
    return;
  }
  FileEntry line{};
  line.fill(' ');
  if (name_length == 2 && name[0] == '.' && name[1] == '.') {
    // The leading marker is the sort key that the chooser later drops, which moves "<DIR>" from
    // offset 10 to 9.
    putText(line, 0, "+..");
    putText(line, 9, " <DIR>   ");
  } else {
    const bool directory = attribute == kDirectoryAttribute;
    if (!directory) {
      // The extension: the three bytes after the first "." within the first 9 characters.
      const auto dot = std::find(name.begin(), name.begin() + 9, uint8_t{'.'});
      if (dot == name.begin() + 9 || !std::equal(filter.begin(), filter.end(), dot + 1)) {
        return;
      }
    }
    line[0] = directory ? kDirectoryMarker : kFileMarker;
    for (std::size_t i = 0; i < 8 && i < name_length && name[i] != '.'; ++i) {
      line[1 + i] = name[i];
    }
    if (directory) {
      putText(line, 9, " <DIR>   ");
    } else {
      // The top seven bits count years from 1980, the next four hold the month, the last five the
      // day: 0x1E2F gives 95-01-15, and a year field of 20 gives 00.
      putTwoDigits(line, 10, ((date >> 9) + 80) % 100);
      line[12] = '-';
      putTwoDigits(line, 13, (date >> 5) & 15);
      line[15] = '-';
      putTwoDigits(line, 16, date & 31);
    }
  }
  entry = line;
  counted = true;
}

void DosDirectory::dosBaseDir(std::span<const uint8_t> source, std::span<uint8_t> text,
                              int32_t& length) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < source.size() && copied < text.size(); ++i) {
    if (source[i] == 0) {
      continue;
    }
    if (source[i] == '.') {
      break;
    }
    text[copied++] = source[i];
  }
  length = 0;
  if (text.empty()) {
    return;
  }
  // Backwards from just after the copy, blanking, to the last "\"; position 0 is never examined.
  for (std::size_t j = std::min(copied, text.size() - 1); j >= 1; --j) {
    // A:\DATA\X.IMG was copied as A:\DATA\X; blanking runs from 9 down to the "\" at 7, which goes
    // too, leaving A:\DATA and length 7.
    const bool separator = text[j] == '\\';
    text[j] = ' ';
    if (separator) {
      length = static_cast<int32_t>(j);
      return;
    }
  }
  // No separator was found: the loop stopped at position 1, so the first byte is cleared here and
  // length stays 0.
  text[0] = ' ';
}

}  // namespace yomitas::filechooser
