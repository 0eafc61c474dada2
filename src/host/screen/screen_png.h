// The screen dumps' PNG, encoded in memory for speed: the composite has at most 24 colours (16
// palette entries and the 8 text colours), so it is stored as 8-bit palette indices, each row
// unfiltered, and deflated by ISA-L at its level 1. The chunks are written here: IHDR, PLTE, one
// IDAT and IEND, a file that every PNG reader reads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace yomitas::host {

// A picture of at most 256 colours as palette indices, built a row at a time; the palette is in
// the order the colours first appear, so the same picture always gives the same image.
class PaletteImage {
 public:
  // How rows of colour sources are turned into indices: 32 at a time with AVX2 where the
  // processor has it, or one at a time as every other machine does (the tests run both).
  enum class Path : uint8_t { kFastest, kPlain };
  PaletteImage(int width, int height, Path path = Path::kFastest);

  int width() const { return width_; }
  int height() const { return height_; }
  // Starts again from the top row, keeping the memory.
  void clear();
  // Adds the next row (width pixels of 0x00RRGGBB); false once the picture has more than 256
  // colours, after which the image holds nothing useful until clear().
  bool addRow(std::span<const uint32_t> row);
  // The same for a row of colour sources (width bytes), source s being colours[s]: the image is
  // the one addRow gives for the row of those colours, with no search per pixel. An image is
  // built from colours or from sources, not both.
  bool addSourceRow(std::span<const uint8_t> sources, std::span<const uint32_t> colours);
  // The PNG file's bytes of a complete image.
  std::string png() const;
  // What the PNG holds of a complete image: its colours (0x00RRGGBB) in palette order, and a
  // row's palette indices (width bytes).
  std::span<const uint32_t> colours() const {
    return {palette_.data(), static_cast<std::size_t>(colours_)};
  }
  std::span<const uint8_t> indexRow(int y) const;

  friend bool operator==(const PaletteImage&, const PaletteImage&) = default;

 private:
  int width_;
  int height_;
  int rows_ = 0;
  // The palette index of a colour, added when new; -1 when the palette is full.
  int indexOf(uint32_t colour);

  static constexpr int kSlotBits = 9;
  int colours_ = 0;  // more than 256: the picture did not fit
  std::array<uint32_t, 256> palette_{};
  std::array<uint16_t, std::size_t{1} << kSlotBits> slots_{};  // palette index + 1, or 0
  std::vector<uint8_t> indices_;                               // each row after its PNG filter byte
  // Where the next row's indices go.
  uint8_t* nextRow();
  std::vector<uint32_t> last_row_;              // the pixels of the row added last
  std::array<int16_t, 256> index_of_source_{};  // its palette index, or -1 before it first shows
  // The same for the first 32 sources in one byte each, FFh before it shows, for the wide path.
  static constexpr uint8_t kUnknown = 0xFF;
  std::array<uint8_t, 32> known_sources_{};
  bool avx2_;
  std::vector<uint8_t> last_sources_;  // the sources of the row added last
  // The palette indices of a row of sources; false when the palette is full.
  bool indexSources(std::span<const uint8_t> sources, std::span<const uint32_t> colours,
                    uint8_t* out);
};

// The PNG file's bytes for width x height pixels of 0x00RRGGBB, rows from the top. A picture of
// more than 256 colours is stored as RGB instead.
std::string encodeScreenPng(std::span<const uint32_t> pixels, int width, int height);

}  // namespace yomitas::host
