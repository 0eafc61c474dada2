// The fuzzer's bytes read as a stream of small values: each take consumes bytes from the front
// and answers 0 (or an empty span) once the input is used up, so a harness never reads past it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace yomitas::fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, std::size_t size) : bytes_(data, size) {}

  bool empty() const { return bytes_.empty(); }
  std::size_t remaining() const { return bytes_.size(); }

  uint8_t byte() {
    if (bytes_.empty()) {
      return 0;
    }
    const uint8_t value = bytes_.front();
    bytes_ = bytes_.subspan(1);
    return value;
  }
  uint16_t word() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
  int32_t int32() {
    const uint32_t low = word();
    const uint32_t high = word();
    return static_cast<int32_t>(low | (high << 16));
  }
  // A value from lowest to highest inclusive, from one byte (so most inputs stay meaningful).
  int between(int lowest, int highest) { return lowest + byte() % (highest - lowest + 1); }
  std::span<const uint8_t> bytes(std::size_t count) {
    const std::size_t taken = std::min(count, bytes_.size());
    const auto result = bytes_.first(taken);
    bytes_ = bytes_.subspan(taken);
    return result;
  }
  std::span<const uint8_t> rest() { return bytes(bytes_.size()); }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace yomitas::fuzz
