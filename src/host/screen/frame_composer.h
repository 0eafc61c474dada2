// The picture the monitor shows: the graphics display page through the palette (black while the
// display is off) with the text screen laid over it in the PC-98's digital colours. The window
// presents it and the PNG dumps save it; it reads the machine without changing it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/machine.h"

namespace yomitas::host {

class FrameComposer {
 public:
  static constexpr int kWidth = platform::GraphicsVram::kWidth;
  static constexpr int kHeight = platform::GraphicsVram::kHeight;
  static constexpr int kPixels = kWidth * kHeight;
  using Frame = std::span<uint32_t, kPixels>;  // 0x00RRGGBB, row by row from the top

  struct Phase {
    bool blink_on = true;  // blinking cells are shown
    bool cursor = false;   // draw the hardware cursor where the program shows it
  };

  // How the graphics rows are expanded into colours: the eight-pixel AVX2 path where the
  // processor has it, or the plain path that every other machine runs (the tests run both).
  enum class Path { kFastest, kPlain };
  explicit FrameComposer(Path path = Path::kFastest);

  void compose(const platform::Machine& machine, Frame frame, Phase phase) const;

  // The same picture a row at a time, top to bottom, without the cursor, as colour sources (one
  // byte per pixel) for the PNG that stores palette indices anyway; each row is valid only during
  // the call. Sources: 0 to 15 the graphics colour index (0 everywhere while the display is off),
  // kTextSource + the attribute's colour bits (5 to 7) for text. sourceColours gives each
  // source's 0x00RRGGBB; two sources may have the same colour.
  static constexpr int kTextSource = 16;
  static constexpr int kSources = kTextSource + 8;
  using SourceColours = std::array<uint32_t, kSources>;
  static SourceColours sourceColours(const platform::Machine& machine);
  using SourceRow = std::span<const uint8_t, kWidth>;
  // The part of the screen composed: a dump of the picture alone composes only the picture. Only
  // the area's columns of each row are meant; the rest of the row holds nothing of use.
  struct Area {
    int top;
    int rows;
    int left;
    int columns;
  };
  void composeSourceRows(const platform::Machine& machine, Phase phase,
                         const std::function<void(int y, SourceRow row)>& take, Area area) const;
  void composeSourceRows(const platform::Machine& machine, Phase phase,
                         const std::function<void(int y, SourceRow row)>& take) const {
    composeSourceRows(machine, phase, take, Area{0, kHeight, 0, kWidth});
  }

  // Rows of the display page's colour indices, one byte a pixel, display on or off: `rows` rows
  // from first_row written to out (640 bytes each).
  void indexRows(const platform::GraphicsVram& graphics, int first_row, int rows,
                 uint8_t* out) const;

  // Whether anything on the text screen blinks now (the window then wakes up to blink it).
  static bool anyBlinking(const platform::TextVram& text);

 private:
  bool avx2_;  // graphics rows through the AVX2 path
  static void drawCursor(const platform::TextVram& text, Frame frame);
};

// The colour of a text attribute: bit 5 blue, 6 red, 7 green, each at full intensity.
constexpr uint32_t textColour(uint8_t attribute) {
  return ((attribute & 0x40) ? 0xFF0000u : 0) | ((attribute & 0x80) ? 0x00FF00u : 0) |
         ((attribute & 0x20) ? 0x0000FFu : 0);
}

// Pixel rows of one text row, and where its 16-row glyph starts in it: a 20-line screen has rows
// of 20 pixels with the glyph on the third to the eighteenth, as the hard copy prints them.
constexpr int textRowHeightPx(int line_count) {
  return line_count == 20 ? 20 : 16;
}
constexpr int glyphTopPx(int line_count) {
  return line_count == 20 ? 2 : 0;
}

}  // namespace yomitas::host
