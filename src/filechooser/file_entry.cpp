#include "filechooser/file_entry.h"

#include <algorithm>
#include <utility>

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

namespace {

// The entry the chooser's listing holds for a file of this DOS name: its marker and its base name
// blank-padded to 8 bytes; the date column does not decide the order of distinct names.
FileEntry listedEntry(const std::string& dos_name) {
  FileEntry entry{};
  entry.fill(' ');
  entry[0] = kFileMarker;
  const std::size_t base = std::min({dos_name.find('.'), dos_name.size(), kEntryNameBytes});
  std::copy_n(dos_name.begin(), base, entry.begin() + 1);
  return entry;
}

}  // namespace

std::vector<std::size_t> chooserOrderOfFiles(std::span<const std::string> dos_names) {
  std::vector<FileEntry> entries;
  entries.reserve(dos_names.size());
  for (const std::string& name : dos_names) {
    entries.push_back(listedEntry(name));
  }
  sortInChooserOrder(entries);
  std::vector<std::pair<int, std::size_t>> rows;  // row in the listing, position
  rows.reserve(dos_names.size());
  for (std::size_t k = 0; k < dos_names.size(); ++k) {
    rows.emplace_back(
        chooserRowOfFile(entries, dos_names[k]).value_or(static_cast<int>(entries.size())), k);
  }
  std::sort(rows.begin(), rows.end());
  std::vector<std::size_t> order;
  order.reserve(rows.size());
  for (const auto& [row, k] : rows) {
    order.push_back(k);
  }
  return order;
}

}  // namespace yomitas::filechooser
