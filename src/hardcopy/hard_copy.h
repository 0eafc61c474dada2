// The COPY-key hard copy: the whole screen, text and graphics together, printed on an 8-dot
// printer through the printer BIOS, one dot per screen pixel, then the page ejected. It keeps no
// state between copies; its work buffer is rebuilt for every text line.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/console.h"
#include "graphics/call_layer.h"
#include "platform/machine.h"

namespace yomitas::hardcopy {

// One printer column of a band: bit r is pixel row r of the band counted from the top.
using ColumnWord = uint32_t;
inline constexpr int kPrinterColumns = 640;
using BandColumns = std::array<ColumnWord, kPrinterColumns>;

class HardCopy {
 public:
  HardCopy(platform::Machine& machine, console::Console& console,
           graphics::GraphicsCallLayer& graphics);

  // The COPY-key action: the copy, the beep, the page eject and the printer set up again.
  void hardCopy();

  // The colour index of the pixel (x, y), y upwards, on the page mapped for access; 0 while the
  // graphics display is switched off.
  void hcPixel(int32_t x, int32_t y, int32_t& colour) const;
  // The 8 x 16 pattern of a one-cell character, or the 16 x 16 one of a two-cell character
  // (JIS code, first byte high), as column words; reverse != 0 inverts every bit.
  void hcAnkColumns(int32_t code, int32_t reverse, std::span<ColumnWord, 8> columns);
  void hcKanjiColumns(int32_t code, int32_t reverse, std::span<ColumnWord, 16> columns);
  // The bytes up to the first NUL, to the printer.
  void hcSend(std::span<const uint8_t> bytes);
  // One 8-dot band (bits 0..7 of each column) and one 2-dot strip (bits 0..1).
  void hcBand8(const BandColumns& band);
  void hcStrip8(const BandColumns& band);
  // The two pixel rows y - 1 and y - 2, with the reverse marks, as a strip.
  void hcEdge8(int32_t y, BandColumns& band, const BandColumns& reverse_marks);
  void hcCopy8();

 private:
  // Which pixels of one device-independent row (y upwards) have a colour other than 0, 8 to a
  // byte, bit 7 the leftmost.
  using DotRow = std::array<uint8_t, kPrinterColumns / 8>;

  bool graphicsShown() const;
  DotRow dotRow(int32_t y) const;
  static void orDotRow(const DotRow& dots, ColumnWord bit, BandColumns& band);
  void readTextLine(int line);
  void placeColumns(int x, std::span<const ColumnWord> columns, int32_t reverse);
  void buildBand(int32_t y);
  void printLine(std::span<const uint8_t> start, const BandColumns& band);

  platform::Machine& machine_;
  console::Console& console_;
  graphics::GraphicsCallLayer& graphics_;
  // The work area, rebuilt for every text line: the band being printed, the character patterns
  // of the line and its reverse marks (3 in every column of a reverse cell).
  BandColumns band_{};
  BandColumns text_patterns_{};
  BandColumns reverse_marks_{};
};

}  // namespace yomitas::hardcopy
