// One line of a directory listing as the chooser keeps it: 19 bytes, a marker ("+" for the
// parent and subdirectories, "-" for files), the name in 8 bytes and an information column
// (" <DIR>   " or a blank and the date YY-MM-DD), blank-padded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yomitas::filechooser {

inline constexpr std::size_t kFileEntryBytes = 19;
using FileEntry = std::array<uint8_t, kFileEntryBytes>;

inline constexpr uint8_t kDirectoryMarker = '+';  // the parent and the subdirectories
inline constexpr uint8_t kFileMarker = '-';
inline constexpr std::size_t kEntryNameBytes = 8;

// The chooser's order: directories before files, then by name. The markers are kept.
void sortInChooserOrder(std::span<FileEntry> entries);

// The row (from 0) of the file whose DOS name is dos_name ("NAME.IMG") in a listing of *.IMG
// sorted in the chooser's order and still marked; nothing when it is not listed, its extension
// is not IMG (a row shows only the base name, which a file of another extension may share) or
// its base name is longer than the entry's 8 bytes.
std::optional<int> chooserRowOfFile(std::span<const FileEntry> sorted, std::string_view dos_name);

// The order in which the chooser lists the files of one folder, given their DOS names: their
// positions in dos_names by the row each takes; names the listing cannot show come last, in the
// order given.
std::vector<std::size_t> chooserOrderOfFiles(std::span<const std::string> dos_names);

}  // namespace yomitas::filechooser
