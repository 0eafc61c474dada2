#include "filechooser/file_entry.h"

#include <algorithm>

namespace yomitas::filechooser {

// The marker sorts "+" before "-", and the blank-padded name follows it byte for byte.
void sortInChooserOrder(std::span<FileEntry> entries) {
  std::sort(entries.begin(), entries.end());
}

std::optional<int> chooserRowOfFile(std::span<const FileEntry> sorted, std::string_view dos_name) {
  // The chooser lists *.IMG: a row shows only the base name, and every file row is a .IMG.
  constexpr std::string_view kListedExtension = ".IMG";
  const std::size_t dot = std::min(dos_name.find('.'), dos_name.size());
  if (dot > kEntryNameBytes || dos_name.substr(dot) != kListedExtension) {
    return std::nullopt;
  }
  std::array<uint8_t, kEntryNameBytes> base{};
  base.fill(' ');
  std::copy_n(dos_name.begin(), dot, base.begin());
  const auto at = std::find_if(sorted.begin(), sorted.end(), [&base](const FileEntry& entry) {
    return entry[0] == kFileMarker && std::equal(base.begin(), base.end(), entry.begin() + 1);
  });
  return at == sorted.end() ? std::nullopt
                            : std::optional<int>(static_cast<int>(at - sorted.begin()));
}

}  // namespace yomitas::filechooser
