// A block of memory taken straight from the kernel as anonymous pages, which arrive zeroed: only
// the pages that are written are ever faulted in, and nothing is cleared by hand. The machine's
// address space is a megabyte of which a run touches a few dozen pages, and a batch builds a
// fresh machine for every image, so a block from the C library (which reuses freed memory and
// must then clear all of it) would cost a megabyte of stores per image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace yomitas::platform {

class ZeroPages {
 public:
  // Throws std::bad_alloc when the kernel refuses the mapping.
  explicit ZeroPages(std::size_t size);
  ~ZeroPages();
  ZeroPages(const ZeroPages&) = delete;
  ZeroPages& operator=(const ZeroPages&) = delete;

  uint8_t* data() { return bytes_; }
  const uint8_t* data() const { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  uint8_t* bytes_;
  std::size_t size_;
};

}  // namespace yomitas::platform
