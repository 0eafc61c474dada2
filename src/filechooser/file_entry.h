// One line of a directory listing as the chooser keeps it: 19 bytes, a marker ("+" for the
// parent and subdirectories, "-" for files), the name in 8 bytes and an information column
// (" <DIR>   " or a blank and the date YY-MM-DD), blank-padded.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::filechooser {

inline constexpr std::size_t kFileEntryBytes = 19;
using FileEntry = std::array<uint8_t, kFileEntryBytes>;

}  // namespace yomitas::filechooser
