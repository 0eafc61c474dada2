// The 30-byte parameter block passed with a function code to the graphics driver: a value type
// over raw bytes with little-endian accessors at the byte offsets of each function's layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yomitas::graphics {

class GraphicsParamBlock {
 public:
  static constexpr std::size_t kSize = 30;

  uint8_t byte(std::size_t offset) const { return bytes_[offset]; }
  uint16_t word(std::size_t offset) const {
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
  }
  int16_t signedWord(std::size_t offset) const { return static_cast<int16_t>(word(offset)); }

  void setByte(std::size_t offset, uint8_t value) { bytes_[offset] = value; }
  void setWord(std::size_t offset, uint16_t value) {
    bytes_[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes_[offset + 1] = static_cast<uint8_t>(value >> 8);
  }

  std::array<uint8_t, kSize>& bytes() { return bytes_; }
  const std::array<uint8_t, kSize>& bytes() const { return bytes_; }
  friend bool operator==(const GraphicsParamBlock&, const GraphicsParamBlock&) = default;

 private:
  std::array<uint8_t, kSize> bytes_{};
};

static_assert(sizeof(GraphicsParamBlock) == GraphicsParamBlock::kSize);

// Driver function codes.
inline constexpr uint16_t GD_INIT = 0;
inline constexpr uint16_t GD_SCREEN = 1;
inline constexpr uint16_t GD_VIEW = 2;
inline constexpr uint16_t GD_PALETTE = 4;
inline constexpr uint16_t GD_CLS = 5;
inline constexpr uint16_t GD_LINE = 7;
inline constexpr uint16_t GD_KANJI = 13;

}  // namespace yomitas::graphics
