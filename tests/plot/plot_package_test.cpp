// The package initialisation on a fresh machine: the screen it leaves (text mode, window, palette,
// view port, state), the bands of every layout mode on both pages, the argument limits, the
// records, and the floating-point environment.
#include "plot/plot_package.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "support/screen_rig.h"

namespace yomitas::plot {
namespace {

using testing::ScreenRig;

// First and last y of a band, both included, with y counted upwards from the bottom: device row =
// 399 - y. This band is device rows 0 to 19, directly above the graph area, whose top is y 379.
constexpr int kTopBand[] = {380, 399};
// Device rows 361 to 379, directly below the graph area, which ends at y 39.
constexpr int kBottomBand[] = {20, 38};

class PlotPackageTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so each starts on a rig of its own.
  std::unique_ptr<ScreenRig> rig_ = std::make_unique<ScreenRig>();
};

TEST_F(PlotPackageTest, LeavesTheScreenTheMainProgramStartsFrom) {
  rig_->plot.plInit(4, 1);
  const auto& text = rig_->machine.textVram();
  EXPECT_EQ(text.lineCount(), 20);
  EXPECT_FALSE(text.functionKeyLineShown());
  EXPECT_FALSE(text.cursorVisible());
  int32_t top = 0, bottom = 0, left = 0, right = 0;
  rig_->console.txtGetWindow(top, bottom, left, right);
  EXPECT_EQ((std::array{top, bottom, left, right}), (std::array{2, 18, 1, 60}));

  const auto& vram = rig_->machine.graphicsVram();
  EXPECT_TRUE(vram.displayOn());
  EXPECT_TRUE(vram.colours16());
  EXPECT_EQ(vram.displayPage(), 0);
  EXPECT_EQ(vram.accessPage(), 0);
  using platform::PaletteEntry;  // green, red, blue
  // In the index, bit 0 is blue, bit 1 red and bit 2 green. Entries 1 to 7 use full level, 9 to 14
  // repeat those hues darker, 8 is grey and 15 is white again.
  const std::array<PaletteEntry, 16> palette = {{{0, 0, 0},
                                                 {0, 0, 15},
                                                 {0, 15, 0},
                                                 {0, 15, 15},
                                                 {15, 0, 0},
                                                 {15, 0, 15},
                                                 {15, 15, 0},
                                                 {15, 15, 15},
                                                 {7, 7, 7},
                                                 {0, 0, 12},
                                                 {0, 12, 0},
                                                 {0, 12, 12},
                                                 {11, 0, 0},
                                                 {11, 0, 11},
                                                 {11, 11, 0},
                                                 {15, 15, 15}}};
  EXPECT_EQ(vram.palette(), palette);

  // Drawing is confined to the graph area x 0..486, y 39..379 (device rows 20..360).
  EXPECT_EQ(rig_->driver.viewPort(), (graphics::ViewPort{0, 20, 486, 360}));
  // The pen is left white with a solid line: sixteen set bits in the style mean no gaps.
  EXPECT_EQ(rig_->graphics.colour(), 15);
  EXPECT_EQ(rig_->graphics.lineStyle(), 0xFFFF);
}

TEST_F(PlotPackageTest, FillsTheSharedRecords) {
  rig_->plot.plInit(4, 1);
  const PlotState& state = rig_->plot.plotState();
  EXPECT_EQ((std::array{state.layoutMode, state.device, state.pageSelect, state.clipToGraph}),
            (std::array{1, 1, 1, 1}));
  const PenAttributes& pen = rig_->plot.penAttributes();
  EXPECT_EQ((std::array{pen.penNumber, pen.penColour, pen.screenStyle}), (std::array{1, 15, 10}));
  // A Frame runs left, right, bottom, top in upward y, so these numbers match the view port above
  // only after the flip: 399 - 379 = 20 and 399 - 39 = 360.
  EXPECT_EQ(rig_->plot.deviceFrames().screen, (Frame{0, 486, 39, 379}));
  EXPECT_EQ(rig_->plot.areaFrames().graph, (Frame{0, 486, 39, 379}));
  EXPECT_EQ(rig_->plot.areaFrames().panel, (Frame{489, 636, 39, 379}));
  const TextLayout& layout = rig_->plot.textLayout();
  EXPECT_EQ((std::array{layout.winLeft, layout.winRight, layout.winTop, layout.winBottom,
                        layout.lineHeight, layout.charWidth, layout.panelLeft, layout.panelRight,
                        layout.panelColour}),
            (std::array{1, 60, 2, 18, 20, 8, 63, 79, 4}));
}

// One pair of arguments to plInit and what it must leave behind: first the limited values, then
// the look of the two pages. The want_ fields differ from the arguments where those are out of
// range.
struct LayoutCase {
  std::string name;
  int32_t panel_colour;
  int32_t layout_mode;
  int32_t want_mode;
  int32_t want_panel_colour;
  // The pen contrasts with the area it draws on: 0 in the cases with a light area, 15 in the
  // others.
  int32_t want_pen_colour;
  bool striped;       // else hatched
  int band_right;     // the bands' last column
  bool page1_banded;  // hardware page 0
  bool light_area;    // the graph area white on page 1
  bool line_at_638;   // the white line down the right edge
};

// Every band row of one page: white stripes on the even columns up to band_right, or the
// checkerboard in colour 7; nothing right of the band.
void expectBands(const ScreenRig& rig, int page, const LayoutCase& c) {
  for (const auto& band : {kTopBand, kBottomBand}) {
    for (int y = band[0]; y <= band[1]; ++y) {
      for (int x = 0; x < 640; ++x) {
        const int got = rig.pixel(page, x, y);
        if (x > c.band_right) {
          ASSERT_EQ(got, 0) << c.name << " page " << page << " x " << x << " y " << y;
        } else if (c.striped) {
          // Column 0 is lit, so white falls on the even columns, and 638 is the last one that can
          // be.
          ASSERT_EQ(got, x % 2 == 0 ? 15 : 0)
              << c.name << " page " << page << " x " << x << " y " << y;
        } else {
          ASSERT_TRUE(got == 0 || got == 7) << c.name << " x " << x << " y " << y;
          if (x < c.band_right) {
            // Colours 0 and 7 add up to 7 only when exactly one of two neighbours is lit. Checking
            // right and down pins the checkerboard without fixing which corner starts lit.
            ASSERT_EQ(got + rig.pixel(page, x + 1, y), 7) << c.name << " x " << x << " y " << y;
          }
          // The last row has no partner inside the band, just as the last column has none above;
          // comparing past either edge would meet pixels outside the pattern.
          if (y < band[1]) {
            ASSERT_EQ(got + rig.pixel(page, x, y + 1), 7) << c.name << " x " << x << " y " << y;
          }
        }
      }
    }
  }
}

void expectNoBands(const ScreenRig& rig, int page, const std::string& name) {
  for (const auto& band : {kTopBand, kBottomBand}) {
    for (int y = band[0]; y <= band[1]; ++y) {
      for (int x = 0; x < 640; ++x) {
        ASSERT_EQ(rig.pixel(page, x, y), 0) << name << " page " << page << " x " << x << " y " << y;
      }
    }
  }
}

TEST_F(PlotPackageTest, LayoutModesBandThePagesAndLimitTheArguments) {
  // Modes -3 to -1, 1 and 4 are kept, while 0 and 5 become 3. INT32_MIN is included because its
  // magnitude does not fit in an int32_t, so a limit check that negated it would overflow.
  const LayoutCase cases[] = {
      {"main program 4, 1", 4, 1, 1, 4, 15, true, 638, true, false, false},
      {"0, 0 gives mode 3 and colour 4", 0, 0, 3, 4, 15, false, 486, true, false, false},
      {"-7, 5 gives mode 3 and colour 7", -7, 5, 3, 7, 15, false, 486, true, false, false},
      {"4, -1 striped on a light area", 4, -1, -1, 4, 0, true, 638, true, true, true},
      {"4, -2 hatched on a light area", 4, -2, -2, 4, 0, false, 638, true, true, true},
      {"4, -3 ends at 486, no line", 4, -3, -3, 4, 0, false, 486, true, true, false},
      {"4, 4 leaves page 1 unbanded", 4, 4, 4, 4, 15, false, 638, false, false, false},
      {"most negative mode gives 3", 4, INT32_MIN, 3, 4, 15, false, 486, true, false, false},
  };
  for (const LayoutCase& c : cases) {
    // A new rig for each case, so that bands or a light area from an earlier mode cannot satisfy
    // the checks.
    auto rig = std::make_unique<ScreenRig>();
    rig->plot.plInit(c.panel_colour, c.layout_mode);
    EXPECT_EQ(rig->plot.plotState().layoutMode, c.want_mode) << c.name;
    EXPECT_EQ(rig->plot.textLayout().panelColour, c.want_panel_colour) << c.name;
    EXPECT_EQ(rig->plot.penAttributes().penColour, c.want_pen_colour) << c.name;
    EXPECT_EQ(rig->graphics.colour(), c.want_pen_colour) << c.name;
    // Only mode 4 leaves this page without bands; the other hardware page is banded in each of the
    // cases.
    if (c.page1_banded) {
      expectBands(*rig, 0, c);
    } else {
      expectNoBands(*rig, 0, c.name);
    }
    expectBands(*rig, 1, c);
    for (int x = 0; x < 640; ++x) {
      // Row 19 lies directly under the bottom band, so this catches a band drawn one row too far.
      ASSERT_EQ(rig->pixel(0, x, 19), 0) << c.name << " x " << x;
    }
    // The light graph area is drawn on page 1 only, after it has become the access page.
    const int area = c.light_area ? 15 : 0;
    // Two opposite corners of the graph area and a point inside it; x 487 below is the first
    // column beyond its right edge.
    for (const auto& [x, y] : {std::pair{0, 39}, {486, 379}, {200, 200}}) {
      EXPECT_EQ(rig->pixel(0, x, y), area) << c.name << " x " << x << " y " << y;
    }
    EXPECT_EQ(rig->pixel(0, 487, 200), 0) << c.name;
    EXPECT_EQ(rig->pixel(1, 200, 200), 0) << c.name;
    const int line = c.line_at_638 ? 15 : 0;
    // The line is sampled at both ends of the graph area's height and in the middle. Mode -3 has
    // the light area but no line.
    for (const int y : {39, 200, 379}) {
      EXPECT_EQ(rig->pixel(0, 638, y), line) << c.name << " y " << y;
    }
  }
}

TEST_F(PlotPackageTest, InitialisingAgainRedoesTheWholeSetUp) {
  rig_->plot.plInit(4, 1);
  const console::FixedText<3> text("ABC");
  rig_->console.txtPrint(10, 5, text.view(), 7, 0);
  rig_->graphics.grColor(5);
  rig_->graphics.grBoxFill(100, 200, 100, 200);
  // Makes sure the box was really drawn; without it the zero expected after the second call would
  // prove nothing.
  ASSERT_EQ(rig_->pixel(0, 150, 150), 5);

  rig_->plot.plInit(0, 0);
  EXPECT_EQ(rig_->charAt(10, 5), 0x0020);
  EXPECT_EQ(rig_->pixel(0, 150, 150), 0);
  EXPECT_EQ(rig_->plot.plotState().layoutMode, 3);
  // The point lies in the top band, and under mode 1 its even column 600 would be white, so a 0
  // shows that the earlier, wider bands were wiped.
  EXPECT_EQ(rig_->pixel(0, 600, 390), 0);  // mode 3 bands stop at x 486
}

TEST_F(PlotPackageTest, MasksEveryFloatingPointTrapAndRoundsToNearest) {
  // Starts from the wrong rounding and, with glibc, from enabled traps, so the results below must
  // come from plInit and not from the process defaults.
  std::fesetround(FE_UPWARD);
#if defined(__GLIBC__)
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
#endif
  rig_->plot.plInit(4, 1);
  // Both settings are read straight after the call, before the lines below do arithmetic and
  // change the rounding.
  const int rounding = std::fegetround();
#if defined(__GLIBC__)
  const int traps = fegetexcept();
#else
  const int traps = 0;
#endif
  // volatile keeps the compiler from working out the divisions beforehand. They run on the
  // processor, where a trap still enabled would end the test with a signal instead of giving
  // infinity and NaN.
  volatile double zero = 0.0;
  const double infinity = 1.0 / zero;
  const double not_a_number = zero / zero;
  // Rounding belongs to the thread, so it is restored before the checks; a failure then cannot
  // carry upward rounding into later tests.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(rounding, FE_TONEAREST);
  EXPECT_EQ(traps, 0);
  EXPECT_TRUE(std::isinf(infinity));
  EXPECT_TRUE(std::isnan(not_a_number));
}

}  // namespace
}  // namespace yomitas::plot
