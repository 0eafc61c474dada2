// The copy itself: hardCopy around it (flushes, beep, page eject, printer set up again) and
// hcCopy8, which walks the text lines top to bottom, merges each line's character patterns with
// the graphics dots under them and prints the line as strips and bands.
#include "hardcopy/hard_copy.h"

#include <algorithm>
#include <array>

namespace yomitas::hardcopy {
namespace {

constexpr int32_t kCopyDoneBeepMs = 500;
constexpr int32_t kDevicePrinter = 2;
constexpr int32_t kPrinterKindHardCopy = 0;
// Carriage return, line feed, form feed; txtWrite's line-end mode 0 adds the 00h.
constexpr std::array<uint8_t, 3> kPageEject = {0x0D, 0x0A, 0x0C};

constexpr int kScreenRows = 400;
constexpr int kTextColumns = 80;
constexpr int kBandRows = 16;
constexpr uint8_t kReverseAttributeBit = 0x04;
constexpr ColumnWord kReverseMark = 3;  // both rows of an edge strip

}  // namespace

HardCopy::HardCopy(platform::Machine& machine, console::Console& console,
                   graphics::GraphicsCallLayer& graphics)
    : machine_(machine), console_(console), graphics_(graphics) {}

void HardCopy::hardCopy() {
  hcCopy8();
  console_.kbFlush();  // keys pressed during the copy are not meant for the screen it copied
  console_.conBeep(kCopyDoneBeepMs);
  console_.txtSetDevice(kDevicePrinter);
  console_.txtWrite(kPageEject, 0);
  console_.txtSetDevice(console::kDeviceScreen);
  console_.kbFlush();
  console_.prnInit(kPrinterKindHardCopy);
}

void HardCopy::hcCopy8() {
  int32_t lines = 0;
  console_.conLines(lines);
  const bool edges = lines == 20;
  const int line_rows = edges ? 20 : 16;
  console_.prnInit(kPrinterKindHardCopy);
  for (int line = 0; line < lines; ++line) {
    readTextLine(line);
    int32_t y = kScreenRows - line * line_rows;
    if (edges) {
      hcEdge8(y, band_, reverse_marks_);
      y -= 2;
    }
    buildBand(y);
    hcBand8(band_);
    for (ColumnWord& word : band_) {
      word /= 256;
    }
    hcBand8(band_);
    if (edges) {
      y -= kBandRows;
      hcEdge8(y, band_, reverse_marks_);
    }
  }
}

// Every line starts at its own first cell: a two-cell character in the last column must not
// shift the lines below it.
void HardCopy::readTextLine(int line) {
  text_patterns_.fill(0);
  reverse_marks_.fill(0);
  const auto& text = machine_.textVram();
  int column = 0;
  while (column < kTextColumns) {
    const int cell = line * kTextColumns + column;
    const uint16_t word = text.charWord(cell);
    const int32_t reverse = (text.attrWord(cell) & kReverseAttributeBit) != 0 ? 1 : 0;
    const int low = word & 0xFF;
    const int high = word >> 8;
    const int x = column * 8;
    if (high != 0) {
      std::array<ColumnWord, 16> columns{};
      hcKanjiColumns(((low + 0x20) << 8) + high, reverse, columns);
      placeColumns(x, columns, reverse);
      column += 2;
    } else {
      std::array<ColumnWord, 8> columns{};
      hcAnkColumns(low, reverse, columns);
      placeColumns(x, columns, reverse);
      column += 1;
    }
  }
}

// Columns beyond the 640th (the right half of a two-cell character in the last text column)
// are dropped.
void HardCopy::placeColumns(int x, std::span<const ColumnWord> columns, int32_t reverse) {
  const int count = std::min<int>(static_cast<int>(columns.size()), kPrinterColumns - x);
  for (int i = 0; i < count; ++i) {
    text_patterns_[x + i] = columns[i];
    reverse_marks_[x + i] = reverse != 0 ? kReverseMark : 0;
  }
}

// Bit k - 1 of band word x: a dot at (x, y - k), k = 1 .. 16; then the text patterns over it.
void HardCopy::buildBand(int32_t y) {
  band_.fill(0);
  for (int k = 1; k <= kBandRows; ++k) {
    const DotRow dots = dotRow(y - k);
    orDotRow(dots, static_cast<ColumnWord>(1) << (k - 1), band_);
  }
  for (int x = 0; x < kPrinterColumns; ++x) {
    band_[x] |= text_patterns_[x];
  }
}

void HardCopy::hcEdge8(int32_t y, BandColumns& band, const BandColumns& reverse_marks) {
  band.fill(0);
  orDotRow(dotRow(y - 1), 1, band);
  orDotRow(dotRow(y - 2), 2, band);
  for (int x = 0; x < kPrinterColumns; ++x) {
    band[x] |= reverse_marks[x];
  }
  hcStrip8(band);
}

}  // namespace yomitas::hardcopy
