// The picture row by row with its progress line, the scale's axis, ticks and labels, and the
// maximum-count line, each through the call layer and the toolkit's graphic text.
#include "viewer/picture.h"

#include <algorithm>

#include "platform/int32_arithmetic.h"
#include "platform/x87.h"
#include "viewer/number_text.h"
#include "viewer/viewer_texts.h"

namespace yomitas::viewer {
namespace {

constexpr int32_t kDottedStyle = 0;  // AAAAh
constexpr int32_t kSolidStyle = 10;  // FFFFh
constexpr int32_t kOneByteCharacters = 1;
constexpr int32_t kCharacterStep = 8;
constexpr int32_t kRowPixels = static_cast<int32_t>(kImageSide);

}  // namespace

void Picture::DrawImage(const CountImage& image, const DisplayLut& lut, int32_t x0, int32_t x1,
                        int32_t y0, int32_t y1) {
  graphics_.grView(x0, x1, y0, y1);
  graphics_.grLineStyle(kDottedStyle);
  graphics_.grColor(graphics::kPaletteWhite);
  for (int32_t j = 0; j < kRowPixels; ++j) {
    const int32_t y = platform::wrappingAdd(y1, -j);
    // The progress line runs one row ahead and is overwritten by the next row; below the last
    // row it lies outside the view port and is clipped away.
    graphics_.grMove(x0, platform::wrappingAdd(y, -1));
    graphics_.grLineTo(x1, platform::wrappingAdd(y, -1));
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(j) * kRowPixels;
    std::copy(first, first + kRowPixels, image_row_.begin());
    translateRow(lut, image_row_, colour_row_);
    graphics_.grPixelRow(x0, y, colour_row_, kRowPixels);
  }
  // Outside the view port, so nothing is drawn: it leaves colour 0 and the solid style behind.
  graphics_.grColor(0);
  graphics_.grLineStyle(kSolidStyle);
  graphics_.grMove(x0, platform::wrappingAdd(y1, -kRowPixels));
  graphics_.grLineTo(x1, platform::wrappingAdd(y1, -kRowPixels));
}

void Picture::DrawScale(int32_t x0, int32_t y0, int32_t y1, int32_t level, int32_t width) {
  namespace x87 = platform::x87;
  const int32_t low = windowLow(level, width);
  const int32_t high = platform::wrappingAdd(low, width);
  graphics_.grView(platform::wrappingAdd(x0, -87), platform::wrappingAdd(x0, -43),
                   platform::wrappingAdd(y0, -20), platform::wrappingAdd(y1, 10));
  graphics_.grClearGraphics();
  graphics_.grColor(graphics::kPaletteWhite);
  graphics_.grLineStyle(kSolidStyle);
  graphics_.grMove(platform::wrappingAdd(x0, -44), y0);
  graphics_.grLineTo(platform::wrappingAdd(x0, -44), y1);
  scaleMark(x0, y0, low);
  scaleMark(x0, y1, high);
  // g is stored as a 32-bit real; the product with the axis length is exact in double. A width of
  // 0 makes g a NaN (or an infinity) and the rounding the integer-indefinite value.
  const float g = x87::toSingle(x87::divide(static_cast<double>(int64_t{level} - low), width));
  const double offset = static_cast<double>(int64_t{y1} - y0) * static_cast<double>(g);
  // A window of width 0 puts the level tick at y0 plus the integer-indefinite value, whose low
  // 16 bits are y0 again.
  scaleMark(x0, platform::wrappingAdd(y0, x87::roundToInt32(offset)), level);
}

// A tick left of the axis at y and the value in five places, its bottom 4 pixels below y.
void Picture::scaleMark(int32_t x0, int32_t y, int32_t value) {
  graphics_.grMove(platform::wrappingAdd(x0, -44), y);
  graphics_.grLineTo(platform::wrappingAdd(x0, -46), y);
  graphics_.grMove(platform::wrappingAdd(x0, -89), platform::wrappingAdd(y, -4));
  panels_.uiGraphText(kOneByteCharacters, rightJustified<5>(value).view(), kCharacterStep);
}

void Picture::ShowMaxCounts(int32_t x0, int32_t x1, int32_t y1, int32_t maxCount) {
  FixedText<16> line = FixedText<16>::copyOf(kMaxCountsLabel.view());
  const FixedText<5> number = rightJustified<5>(maxCount);
  std::copy(number.view().begin(), number.view().end(),
            line.bytes().begin() + static_cast<std::ptrdiff_t>(kMaxCountsLabel.size()));
  graphics_.grColor(graphics::kPaletteWhite);
  // Clearing the strip erases the previous line.
  graphics_.grView(x0, x1, platform::wrappingAdd(y1, 2), platform::wrappingAdd(y1, 10));
  graphics_.grClearGraphics();
  graphics_.grMove(x0, platform::wrappingAdd(y1, 2));
  panels_.uiGraphText(kOneByteCharacters, line.view(), kCharacterStep);
}

}  // namespace yomitas::viewer
