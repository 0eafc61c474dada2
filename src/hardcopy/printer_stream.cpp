// The hard copy's printer bytes: the 8-dot bit-image commands around each band and strip, sent
// byte by byte through the printer BIOS. A band feeds the paper 16/120 inch, a strip 4/120 inch.
#include <array>

#include "hardcopy/hard_copy.h"

namespace yomitas::hardcopy {
namespace {

// ESC D, then ESC T "16": the feed after an 8-dot band.
constexpr std::array<uint8_t, 7> kBandStart = {0x1B, 0x44, 0x1B, 0x54, 0x31, 0x36, 0x0D};
// ESC T "04", then ESC D: the feed after a 2-dot strip.
constexpr std::array<uint8_t, 7> kStripStart = {0x1B, 0x54, 0x30, 0x34, 0x1B, 0x44, 0x0D};
// ESC S "0640": 640 bytes of 8-dot bit image follow, bit 0 the top dot.
constexpr std::array<uint8_t, 6> kBitImage640 = {0x1B, 0x53, 0x30, 0x36, 0x34, 0x30};
constexpr std::array<uint8_t, 2> kLineEnd = {0x0D, 0x0A};

}  // namespace

void HardCopy::hcSend(std::span<const uint8_t> bytes) {
  auto& printer = machine_.printer();
  for (const uint8_t byte : bytes) {
    if (byte == 0x00) {
      return;
    }
    printer.send(byte);
  }
}

void HardCopy::hcBand8(const BandColumns& band) {
  printLine(kBandStart, band);
}

void HardCopy::hcStrip8(const BandColumns& band) {
  printLine(kStripStart, band);
}

// The data bytes go out directly: a column without a dot is a 00h, which hcSend would stop at.
void HardCopy::printLine(std::span<const uint8_t> start, const BandColumns& band) {
  auto& printer = machine_.printer();
  printer.initialise();
  hcSend(start);
  hcSend(kBitImage640);
  for (const ColumnWord word : band) {
    printer.send(static_cast<uint8_t>(word & 0xFF));
  }
  hcSend(kLineEnd);
}

}  // namespace yomitas::hardcopy
