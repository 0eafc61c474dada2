// The package initialisation in the order the program always had, the records' values after it,
// and the band styles of the layout modes.
#include "plot/plot_package.h"

#include "platform/int32_arithmetic.h"
#include "plot/floating_point.h"
#include "plot/interface_colours.h"

namespace yomitas::plot {
namespace {

constexpr int32_t kScreenPage1 = 1;
constexpr int32_t kScreenPage2 = 2;
constexpr int32_t kClearTextAndGraphics = 3;
constexpr int32_t kStripeStyle = 0;     // AAAAh: every other pixel
constexpr int32_t kSolidStyle = 10;     // FFFFh
constexpr int32_t kCheckerPattern = 2;  // the band hatch, drawn in colour 7 over colour 0
constexpr int32_t kLightAreaLineX = 638;

// |value| as the program's 32-bit arithmetic gives it, without overflowing on the most negative.
uint32_t magnitude(int32_t value) {
  const auto bits = static_cast<uint32_t>(value);
  return value < 0 ? 0u - bits : bits;
}

}  // namespace

PlotPackage::PlotPackage(console::Console& console, graphics::GraphicsCallLayer& graphics)
    : console_(console), graphics_(graphics) {}

void PlotPackage::plInit(int32_t panelColour, int32_t layoutMode) {
  setFloatingPointEnvironment();
  const uint32_t mode_size = magnitude(layoutMode);
  state_.layoutMode = mode_size == 0 || mode_size > 4 ? 3 : layoutMode;
  const uint32_t colour = magnitude(panelColour);
  layout_.panelColour = colour == 0 ? 4 : static_cast<int32_t>(colour);

  console_.conStart(20);
  plDefaults();
  console_.txtSetWindow(layout_.winTop, layout_.winBottom, layout_.winLeft, layout_.winRight);
  for (const InterfaceColour& entry : kInterfaceColours) {
    graphics_.grPalette(entry.index, entry.red, entry.green, entry.blue);
  }
  graphics_.grCls(kClearTextAndGraphics);
  console_.txtCursor(0);
  bandBothPages();
  graphics_.grScreen(kScreenPage1, 1);
  graphics_.grLineStyle(pen_.screenStyle);
  if (state_.layoutMode < 0) {
    lightGraphArea();
  }
  graphics_.grColor(pen_.penColour);
  const Frame& screen = frames_.screen;
  graphics_.grView(screen.x1, screen.x2, screen.y1, screen.y2);
  state_.device = 1;
}

void PlotPackage::plDefaults() {
  state_.device = 1;
  state_.pageSelect = 1;
  state_.clipToGraph = 1;
  pen_ = PenAttributes{1, state_.layoutMode < 0 ? 0 : graphics::kPaletteWhite, kSolidStyle};
  frames_.screen = Frame{0, 486, 39, 379};
  areas_.graph = frames_.screen;
  areas_.panel =
      Frame{platform::wrappingAdd(frames_.screen.x2, 3), 636, frames_.screen.y1, frames_.screen.y2};
  const int32_t panel_colour = layout_.panelColour;
  layout_ = TextLayout{1, 60, 2, 18, 20, 8, 63, 79, panel_colour};
}

// The header band covers the first text row and the footer band most of the nineteenth; the
// twentieth row stays clear. Layout mode 3 stops the bands at the graph area's right edge.
void PlotPackage::bandBothPages() {
  const Frame& screen = frames_.screen;
  const uint32_t mode_size = magnitude(state_.layoutMode);
  const int32_t x1 = screen.x1;
  const int32_t x2 = mode_size == 3 ? screen.x2 : 638;
  const int32_t top_low = platform::wrappingAdd(screen.y2, 1);
  const int32_t top_high = platform::wrappingAdd(screen.y2, layout_.lineHeight);
  const int32_t bottom_low = layout_.lineHeight;
  const int32_t bottom_high = platform::wrappingAdd(screen.y1, -1);
  if (mode_size <= 3) {
    plBands(state_.layoutMode, kScreenPage1, x1, x2, top_low, top_high, bottom_low, bottom_high);
  }
  plBands(state_.layoutMode, kScreenPage2, x1, x2, top_low, top_high, bottom_low, bottom_high);
}

void PlotPackage::plBands(int32_t layoutMode, int32_t page, int32_t x1, int32_t x2, int32_t topLow,
                          int32_t topHigh, int32_t bottomLow, int32_t bottomHigh) {
  graphics_.grScreen(page, 0);
  graphics_.grCls(kClearTextAndGraphics);
  if (magnitude(layoutMode) == 1) {
    graphics_.grColor(graphics::kPaletteWhite);
    stripes(x1, x2, topLow, topHigh);
    stripes(x1, x2, bottomLow, bottomHigh);
  } else {
    hatchedBand(x1, x2, topLow, topHigh);
    hatchedBand(x1, x2, bottomLow, bottomHigh);
  }
}

// The style is selected again for every row, so each row starts its pattern with a set pixel at
// x1 and the rows line up into vertical stripes.
void PlotPackage::stripes(int32_t x1, int32_t x2, int32_t low, int32_t high) {
  for (int64_t y = low; y <= high; ++y) {
    graphics_.grLineStyle(kStripeStyle);
    graphics_.grMove(x1, static_cast<int32_t>(y));
    graphics_.grLineTo(x2, static_cast<int32_t>(y));
  }
}

// One pixel beyond the band on every side, so that its colour-0 outline lies outside the band.
void PlotPackage::hatchedBand(int32_t x1, int32_t x2, int32_t low, int32_t high) {
  graphics_.grBoxHatch(platform::wrappingAdd(x1, -1), platform::wrappingAdd(x2, 1),
                       platform::wrappingAdd(low, -1), platform::wrappingAdd(high, 1), 0,
                       kCheckerPattern, 1, 1, 1, 0);
}

void PlotPackage::lightGraphArea() {
  const Frame& screen = frames_.screen;
  graphics_.grColor(graphics::kPaletteWhite);
  graphics_.grBoxFill(screen.x1, screen.x2, screen.y1, screen.y2);
  const uint32_t mode_size = magnitude(state_.layoutMode);
  if (mode_size == 1 || mode_size == 2) {
    graphics_.grMove(kLightAreaLineX, screen.y1);
    graphics_.grLineTo(kLightAreaLineX, screen.y2);
  }
}

}  // namespace yomitas::plot
