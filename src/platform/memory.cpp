/*
 * Keeps the megabyte in one malloc block whose bytes count only for pages marked in ready_; other
 * pages read as zero. Writes and spans go through readyPage, which clears a page as it is marked,
 * so leftover bytes stay hidden. Copying and clearing rely on the same bits, while allocate only
 * moves next_free_ upwards.
 */
#include "platform/memory.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace yomitas::platform {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::malloc(kSize))) {
  if (bytes_ == nullptr) {
    throw std::bad_alloc();
  }
}

Memory::Memory(const Memory& other) : Memory() {
  *this = other;
}

Memory& Memory::operator=(const Memory& other) {
  if (this != &other) {
    for (uint32_t page = 0; page < kPages; ++page) {
      // Unready pages hold indeterminate bytes, so they are skipped; the copied bits make them
      // read as zero here too.
      if (other.ready_[page]) {
        const std::size_t at = std::size_t{page} * kPageBytes;
        std::memcpy(bytes_.get() + at, other.bytes_.get() + at, kPageBytes);
      }
    }
    ready_ = other.ready_;
    next_free_ = other.next_free_;
  }
  return *this;
}

void Memory::readyPage(uint32_t page) const {
  std::memset(bytes_.get() + std::size_t{page} * kPageBytes, 0, kPageBytes);
  ready_.set(page);
}

void Memory::readyRange(uint32_t linear, std::size_t length) const {
  // At linear 0 the length - 1 below would wrap and name a page far outside the block.
  if (length == 0) {
    return;
  }
  const auto last = static_cast<uint32_t>((linear + length - 1) / kPageBytes);
  for (uint32_t page = linear / kPageBytes; page <= last; ++page) {
    if (!ready_[page]) {
      readyPage(page);
    }
  }
}

uint16_t Memory::read16(uint32_t linear) const {
  return static_cast<uint16_t>(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
  write8(linear, static_cast<uint8_t>(value & 0xFF));
  write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

bool Memory::contains(FarPointer at, std::size_t length) const {
  // A far pointer reaches up to 10FFEFh, so the first test keeps the subtraction from wrapping.
  return at.linear() <= kSize && length <= kSize - at.linear();
}

std::span<uint8_t> Memory::span(FarPointer at, std::size_t length) {
  if (!contains(at, length)) {
    return {};
  }
  readyRange(at.linear(), length);
  return std::span<uint8_t>(bytes_.get(), kSize).subspan(at.linear(), length);
}

std::span<const uint8_t> Memory::span(FarPointer at, std::size_t length) const {
  if (!contains(at, length)) {
    return {};
  }
  readyRange(at.linear(), length);
  return std::span<const uint8_t>(bytes_.get(), kSize).subspan(at.linear(), length);
}

void Memory::clear() {
  // Take spans again after this: a write through an old one lands in a page that still reads as
  // zero.
  ready_.reset();
  next_free_ = kProgramDataStart;
}

FarPointer Memory::allocate(std::size_t length) {
  // A next_free_ of 10005h rounds up to 10010h, returned as 1001h:0000h.
  const uint32_t start = (next_free_ + 15u) & ~15u;
  if (length > kProgramDataEnd - start) {
    throw std::length_error("program data area is full");
  }
  next_free_ = start + static_cast<uint32_t>(length);
  return FarPointer{static_cast<uint16_t>(start >> 4), 0};
}

}  // namespace yomitas::platform
