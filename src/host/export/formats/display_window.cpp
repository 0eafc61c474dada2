#include "host/export/formats/display_window.h"

#include "viewer/colour_scale_table.h"
#include "viewer/display_lut.h"

namespace yomitas::exporting {
namespace {

// The viewer's window spreads over the 16 entries of the palette; scale 1 is the grey scale.
constexpr int32_t kBands = viewer::kScaleEntries;
constexpr std::size_t kGreyScale = 0;
// The screen widens a palette level (0..15) to eight bits as level * 17, so 15 is 255.
constexpr int32_t kLevelToByte = 17;

}  // namespace

std::optional<CountRange> windowRamp(int32_t level, int32_t width) {
  if (width <= 0) {
    return std::nullopt;
  }
  // The viewer's own lower end, so that its wrap for extreme levels is kept too.
  const int64_t low = viewer::windowLow(level, width);
  return CountRange{low, low + width};
}

std::optional<DicomWindow> dicomWindow(int32_t level, int32_t width) {
  const auto ramp = windowRamp(level, width);
  if (!ramp) {
    return std::nullopt;
  }
  const double span = static_cast<double>(ramp->high - ramp->low);
  return DicomWindow{static_cast<double>(ramp->low) + span / 2 + 0.5, span + 1};
}

VoiLut displayVoiLut(int32_t level, int32_t width) {
  viewer::DisplayLut bands{};
  viewer::BuildDisplayLut(level, width, kBands, bands);
  VoiLut lut;
  for (std::size_t value = 0; value < bands.size(); ++value) {
    const viewer::Rgb& grey = viewer::kColourScales[bands[value]][kGreyScale];
    lut.greys[value] = static_cast<uint8_t>(grey.red * kLevelToByte);
  }
  lut.explanation =
      "level " + std::to_string(level) + ", width " + std::to_string(width) + ", 16 grey levels";
  return lut;
}

}  // namespace yomitas::exporting
