#include "platform/memory.h"

#include <cstring>
#include <stdexcept>

namespace yomitas::platform {

Memory::Memory() = default;

Memory::Memory(const Memory& other) : Memory() {
  std::memcpy(bytes_.data(), other.bytes_.data(), kSize);
  next_free_ = other.next_free_;
}

Memory& Memory::operator=(const Memory& other) {
  if (this != &other) {
    std::memcpy(bytes_.data(), other.bytes_.data(), kSize);
    next_free_ = other.next_free_;
  }
  return *this;
}

uint16_t Memory::read16(uint32_t linear) const {
  return static_cast<uint16_t>(read8(linear) | (read8(linear + 1) << 8));
}

void Memory::write16(uint32_t linear, uint16_t value) {
  write8(linear, static_cast<uint8_t>(value & 0xFF));
  write8(linear + 1, static_cast<uint8_t>(value >> 8));
}

bool Memory::contains(FarPointer at, std::size_t length) const {
  return at.linear() <= kSize && length <= kSize - at.linear();
}

std::span<uint8_t> Memory::span(FarPointer at, std::size_t length) {
  if (!contains(at, length)) {
    return {};
  }
  return std::span<uint8_t>(bytes_.data(), kSize).subspan(at.linear(), length);
}

std::span<const uint8_t> Memory::span(FarPointer at, std::size_t length) const {
  if (!contains(at, length)) {
    return {};
  }
  return std::span<const uint8_t>(bytes_.data(), kSize).subspan(at.linear(), length);
}

void Memory::clear() {
  std::memset(bytes_.data(), 0, kSize);
  next_free_ = kProgramDataStart;
}

FarPointer Memory::allocate(std::size_t length) {
  const uint32_t start = (next_free_ + 15u) & ~15u;
  if (length > kProgramDataEnd - start) {
    throw std::length_error("program data area is full");
  }
  next_free_ = start + static_cast<uint32_t>(length);
  return FarPointer{static_cast<uint16_t>(start >> 4), 0};
}

}  // namespace yomitas::platform
