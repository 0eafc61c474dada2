// Where the virtual printer's pages go: page-NNN.png (one pixel per dot) and page-NNN.pdf (the
// page at its printed size, 1/80 inch by 1/60 inch per dot) in one directory, created on first
// use. Numbering carries on after the pages already there, so a new run never overwrites a page;
// after page-2147483647 no page is written. The PNG carries the dot pitch (pHYs).
#pragma once

#include <cstdint>
#include <filesystem>

#include "host/printer/virtual_printer.h"

namespace yomitas::host {

class PageFiles {
 public:
  explicit PageFiles(std::filesystem::path directory) : directory_(std::move(directory)) {}

  // Writes both files and returns the PNG's path; throws HostError, naming each file that could
  // not be written, when either cannot. A file is written under a temporary name and renamed
  // into place once whole, so no empty or cut-off page is ever left under a page's name.
  std::filesystem::path write(const PrintedPage& page);

 private:
  int64_t firstFreeNumber() const;
  void writePng(const std::filesystem::path& path, const PrintedPage& page) const;
  void writePdf(const std::filesystem::path& path, const PrintedPage& page) const;

  std::filesystem::path directory_;
  int64_t next_number_ = 0;  // 0 until the directory has been looked at
};

}  // namespace yomitas::host
