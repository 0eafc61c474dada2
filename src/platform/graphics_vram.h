// Graphics video memory and the display hardware that shows it: two pages of four bit planes
// (32,000 bytes each, 80 bytes per row, bit 7 the leftmost pixel), the access and display page
// latches, the display on/off state the GDC keeps, the 8/16-colour mode flip-flop, the 16-entry
// analog palette and the graphics charger (GRCG) that writes all four planes at once.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace yomitas::platform {

struct PaletteEntry {
  uint8_t green = 0;  // 0..15 each
  uint8_t red = 0;
  uint8_t blue = 0;
  friend constexpr bool operator==(PaletteEntry, PaletteEntry) = default;
};

class GraphicsVram {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 400;
  // The last column and row, the limits every clip and range on the screen starts from.
  static constexpr int16_t kMaxX = kWidth - 1;
  static constexpr int16_t kMaxY = kHeight - 1;
  static constexpr int kBytesPerRow = 80;
  static constexpr int kPlaneBytes = kBytesPerRow * kHeight;  // 32,000
  static constexpr int kPlanes = 4;
  static constexpr int kPages = 2;

  using Plane = std::array<uint8_t, kPlaneBytes>;

  GraphicsVram();

  // Side-effect-free reads for rendering, dumps, the hard copy and tests.
  const Plane& plane(int page, int plane_index) const { return ready(page & 1, plane_index & 3); }
  // The colour index 0..15 of pixel (x, y) of a page, top-down device coordinates.
  int pixel(int page, int x, int y) const;

  // Writable planes of the access page, for writers that bypass the GRCG (direct pixel rows).
  std::span<uint8_t, kPlaneBytes> accessPlane(int plane_index);
  // The four of them at once, plane 0 first: what a drawing takes before it writes.
  std::array<uint8_t*, kPlanes> accessPlanes();
  // One pixel of the access page takes the low four bits of `colour`, a plane bit at a time, as
  // a GRCG read-modify-write of a one-bit mask would leave it: the plain writer that the
  // byte-wide ones are held to. A pixel off the screen has no bits and is dropped.
  void setPixel(int x, int y, int colour);
  // Every byte of each plane of the access page set to that plane's byte of `tile`: a clear of
  // the whole screen.
  void fillAccessPage(const std::array<uint8_t, kPlanes>& tile);

  // GRCG: port 7Ch sets the mode (bit 7 on, bit 6 read-modify-write) and restarts the tile
  // sequence; each write to port 7Eh loads the next plane's tile byte (0..3, then wraps).
  void setGrcgMode(uint8_t mode);
  void setGrcgTile(uint8_t value);
  uint8_t grcgMode() const { return grcg_mode_; }
  bool grcgOn() const { return (grcg_mode_ & 0x80) != 0; }
  // A CPU write of `mask` to byte `offset` of the access page while the GRCG is on in
  // read-modify-write mode: the masked pixels of all four planes take the tile bytes.
  void grcgWrite(int offset, uint8_t mask);

  int accessPage() const { return access_page_; }
  void setAccessPage(int page) { access_page_ = page & 1; }  // port A6h
  int displayPage() const { return display_page_; }
  void setDisplayPage(int page);  // port A4h
  bool displayOn() const { return display_on_; }
  void setDisplayOn(bool on);  // GDC START (0Dh) / STOP (0Ch)
  bool colours16() const { return colours16_; }
  void setColours16(bool on);  // port 6Ah 01h / 00h

  // Analog palette: port A8h selects the entry, AAh/ACh/AEh write its green/red/blue level.
  void selectPaletteEntry(uint8_t index) { palette_index_ = index & 0x0F; }
  void writePaletteGreen(uint8_t level);
  void writePaletteRed(uint8_t level);
  void writePaletteBlue(uint8_t level);
  const std::array<PaletteEntry, 16>& palette() const { return palette_; }

  // Bumped whenever anything visible may have changed.
  uint64_t generation() const { return generation_; }

 private:
  // A plane is cleared when it is first reached, unless a fill of the whole page comes first:
  // the program clears both pages before it draws, and a fresh machine for every image of a
  // batch would otherwise clear its 256 KB twice. Until then its bytes are never looked at.
  // Clearing a plane changes nothing anyone can see, so a read may do it.
  Plane& ready(int page, int plane_index) const {
    auto& ready = ready_[static_cast<std::size_t>(page)][static_cast<std::size_t>(plane_index)];
    Plane& plane = planes_[static_cast<std::size_t>(page)][static_cast<std::size_t>(plane_index)];
    if (!ready) {
      plane.fill(0);
      ready = true;
    }
    return plane;
  }
  Plane& readyAccessPlane(int plane_index) { return ready(access_page_, plane_index); }

  mutable std::array<std::array<Plane, kPlanes>, kPages> planes_;
  mutable std::array<std::array<bool, kPlanes>, kPages> ready_{};
  std::array<PaletteEntry, 16> palette_{};
  std::array<uint8_t, kPlanes> grcg_tile_{};
  uint8_t grcg_mode_ = 0;
  int grcg_tile_index_ = 0;
  uint8_t palette_index_ = 0;
  int access_page_ = 0;
  int display_page_ = 0;
  bool display_on_ = true;
  bool colours16_ = false;
  uint64_t generation_ = 0;
};

}  // namespace yomitas::platform
