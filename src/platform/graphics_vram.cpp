/*
 * Stores pixels as one bit in each of four planes and offers several ways to write them: raw
 * planes, single pixels, a whole-page fill and the GRCG. Writes go to the access page, while the
 * display page is a separate latch, so one page can be drawn while the other is shown. The GRCG
 * mode and tile bytes must be loaded before grcgWrite uses them. Pixel, palette and display
 * changes advance one shared generation counter; loading the GRCG does not.
 */
#include "platform/graphics_vram.h"

#include <cassert>

namespace yomitas::platform {

GraphicsVram::GraphicsVram() {
  // The 8-colour digital palette a machine powers up with, so a dump before the program
  // programs the palette still shows the eight colours.
  for (int i = 0; i < 16; ++i) {
    // Entry 6 gets green 15 and red 15, entry 9 only blue 10; entry 8 has no low bits set and is
    // black like entry 0.
    const auto level = static_cast<uint8_t>(i < 8 ? 15 : 10);
    palette_[static_cast<std::size_t>(i)] = PaletteEntry{static_cast<uint8_t>((i & 4) ? level : 0),
                                                         static_cast<uint8_t>((i & 2) ? level : 0),
                                                         static_cast<uint8_t>((i & 1) ? level : 0)};
  }
}

int GraphicsVram::pixel(int page, int x, int y) const {
  assert(x >= 0 && x < kWidth && y >= 0 && y < kHeight);
  const int offset = y * kBytesPerRow + x / 8;
  // Bit 7 is leftmost: x=10, y=2 gives offset 161 and bit 5.
  const int bit = 7 - (x % 8);
  int colour = 0;
  for (int k = 0; k < kPlanes; ++k) {
    colour |= ((plane(page, k)[static_cast<std::size_t>(offset)] >> bit) & 1) << k;
  }
  return colour;
}

std::span<uint8_t, GraphicsVram::kPlaneBytes> GraphicsVram::accessPlane(int plane_index) {
  // Counted when the span is handed out, not when bytes change, so a write through a span kept
  // from earlier goes uncounted.
  ++generation_;
  return std::span<uint8_t, kPlaneBytes>(readyAccessPlane(plane_index & 3));
}

std::array<uint8_t*, GraphicsVram::kPlanes> GraphicsVram::accessPlanes() {
  ++generation_;
  return {readyAccessPlane(0).data(), readyAccessPlane(1).data(), readyAccessPlane(2).data(),
          readyAccessPlane(3).data()};
}

void GraphicsVram::fillAccessPage(const std::array<uint8_t, kPlanes>& tile) {
  for (std::size_t k = 0; k < kPlanes; ++k) {
    planes_[static_cast<std::size_t>(access_page_)][k].fill(tile[k]);
    // Marks the plane as initialised; otherwise its next access would zero the tile just filled
    // in.
    ready_[static_cast<std::size_t>(access_page_)][k] = true;
  }
  ++generation_;
}

void GraphicsVram::setPixel(int x, int y, int colour) {
  if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) {
    return;
  }
  const int offset = y * kBytesPerRow + x / 8;
  const auto at = static_cast<std::size_t>(offset);
  const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
  for (int k = 0; k < kPlanes; ++k) {
    uint8_t& byte = readyAccessPlane(k)[at];
    byte = ((colour >> k) & 1) != 0 ? static_cast<uint8_t>(byte | bit)
                                    : static_cast<uint8_t>(byte & ~bit);
  }
  ++generation_;
}

void GraphicsVram::setGrcgMode(uint8_t mode) {
  grcg_mode_ = mode;
  grcg_tile_index_ = 0;
}

void GraphicsVram::setGrcgTile(uint8_t value) {
  grcg_tile_[static_cast<std::size_t>(grcg_tile_index_)] = value;
  // A fifth write replaces plane 0's byte.
  grcg_tile_index_ = (grcg_tile_index_ + 1) % kPlanes;
}

void GraphicsVram::grcgWrite(int offset, uint8_t mask) {
  assert(offset >= 0 && offset < kPlaneBytes);
  const std::array<uint8_t*, kPlanes> page = {
      readyAccessPlane(0).data(), readyAccessPlane(1).data(), readyAccessPlane(2).data(),
      readyAccessPlane(3).data()};
  const auto at = static_cast<std::size_t>(offset);
  if (!grcgOn() || (grcg_mode_ & 0x40) == 0) {
    // TDW mode writes the tile bytes whole; with the GRCG off a plain CPU write reaches plane 0.
    if (grcgOn()) {
      for (int k = 0; k < kPlanes; ++k) {
        page[static_cast<std::size_t>(k)][at] = grcg_tile_[static_cast<std::size_t>(k)];
      }
    } else {
      page[0][at] = mask;
    }
  } else {
    for (int k = 0; k < kPlanes; ++k) {
      uint8_t& b = page[static_cast<std::size_t>(k)][at];
      // With b F0h, mask 3Ch and tile FFh, C0h is kept and 3Ch taken, giving FCh.
      b = static_cast<uint8_t>((b & ~mask) | (grcg_tile_[static_cast<std::size_t>(k)] & mask));
    }
  }
  ++generation_;
}

void GraphicsVram::setDisplayPage(int page) {
  display_page_ = page & 1;
  ++generation_;
}

void GraphicsVram::setDisplayOn(bool on) {
  display_on_ = on;
  ++generation_;
}

void GraphicsVram::setColours16(bool on) {
  colours16_ = on;
  ++generation_;
}

void GraphicsVram::writePaletteGreen(uint8_t level) {
  // selectPaletteEntry masks the index to 0..15, so this access stays inside the array.
  palette_[palette_index_].green = level & 0x0F;
  ++generation_;
}

void GraphicsVram::writePaletteRed(uint8_t level) {
  palette_[palette_index_].red = level & 0x0F;
  ++generation_;
}

void GraphicsVram::writePaletteBlue(uint8_t level) {
  palette_[palette_index_].blue = level & 0x0F;
  ++generation_;
}

}  // namespace yomitas::platform
