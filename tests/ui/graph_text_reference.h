// Reference renders of graphic text for the tests of what the viewer labels: the pixels that
// uiGraphText gives a text of one-byte characters (kind 1, 8 pixels apart) on an empty screen,
// as a block of 8 rows, so a test can look for that text anywhere on another screen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/screen_rig.h"
#include "ui/panels.h"

namespace yomitas::ui::testing {

// A fresh screen as the main program initialises it, with the toolkit's panel routines.
struct PanelsRig : plot::testing::ScreenRig {
  PanelsRig() { plot.plInit(4, 1); }
  Panels panels{plot, console, graphics};
};

inline std::vector<uint8_t> bytesOf(const std::string& text) {
  return {text.begin(), text.end()};
}

struct PixelBlock {
  int width = 0;
  std::vector<int> pixels;  // 8 rows from the text's bottom row up, width pixels each
  int at(int x, int row) const { return pixels[static_cast<std::size_t>(row * width + x)]; }
};

// The block x .. x + 8n - 1, y + 1 .. y + 8 of a text drawn from (x, y).
inline PixelBlock graphTextBlock(const std::string& text) {
  const auto rig = std::make_unique<PanelsRig>();
  constexpr int kX = 200;
  constexpr int kY = 200;
  rig->graphics.grView(0, 639, 0, 399);
  rig->graphics.grMove(kX, kY);
  rig->panels.uiGraphText(1, bytesOf(text), 8);
  PixelBlock block;
  block.width = 8 * static_cast<int>(text.size());
  for (int row = 0; row < 8; ++row) {
    for (int x = 0; x < block.width; ++x) {
      block.pixels.push_back(rig->pixel(0, kX + x, kY + 1 + row));
    }
  }
  return block;
}

}  // namespace yomitas::ui::testing
