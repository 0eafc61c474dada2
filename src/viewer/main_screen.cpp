// The title lines at their three places and the colour bar's sixteen patches.
#include "viewer/main_screen.h"

#include <array>

#include "platform/int32_arithmetic.h"
#include "platform/x87.h"
#include "viewer/viewer_texts.h"

namespace yomitas::viewer {
namespace {

constexpr int32_t kTitleColumn = 22;
constexpr int32_t kTitleColour = 7;
constexpr std::array<int32_t, 3> kTitleRows = {5, 6, 18};

}  // namespace

void MainScreen::ShowTitleLines(int32_t mode) {
  const std::array<console::TextView, 3> shown = {kProgramTitle.view(), kCreditLine1.view(),
                                                  kCreditLine2.view()};
  constexpr FixedText<26> kBlankTitle{};
  for (std::size_t k = 0; k < kTitleRows.size(); ++k) {
    console_.txtPrint(kTitleRows[k], kTitleColumn, mode == 1 ? shown[k] : kBlankTitle.view(),
                      kTitleColour, 0);
  }
}

// Neighbouring patches share a row, which the higher patch covers: with the picture's 255 rows
// the bar runs from y0 to y0 + 256, one row taller than the picture.
void MainScreen::DrawColourBar(int32_t x0, int32_t y0, int32_t y1) {
  namespace x87 = platform::x87;
  const double span = static_cast<double>(int64_t{y1} - int64_t{y0});
  const int32_t step = x87::roundToInt32(x87::divide(span, 16.0));
  for (int32_t colour = 0; colour < 16; ++colour) {
    const auto below =
        static_cast<int32_t>(static_cast<uint32_t>(colour) * static_cast<uint32_t>(step));
    const int32_t low = platform::wrappingAdd(y0, below);
    graphics_.grColor(colour);
    graphics_.grBoxFill(platform::wrappingAdd(x0, -10), platform::wrappingAdd(x0, -40), low,
                        platform::wrappingAdd(low, step));
  }
}

}  // namespace yomitas::viewer
