/*
 * Maps a private anonymous block on construction and unmaps it, with the same size, on
 * destruction.
 */
#include "platform/zero_pages.h"

#include <sys/mman.h>

#include <new>

namespace yomitas::platform {

ZeroPages::ZeroPages(std::size_t size) : bytes_(nullptr), size_(size) {
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // mmap signals failure with MAP_FAILED, not null; a size of 0 fails too.
  if (mapped == MAP_FAILED) {
    throw std::bad_alloc();
  }
  bytes_ = static_cast<uint8_t*>(mapped);
}

ZeroPages::~ZeroPages() {
  ::munmap(bytes_, size_);
}

}  // namespace yomitas::platform
