#include "host/export/formats/display_window.h"

#include "viewer/display_lut.h"

namespace yomitas::exporting {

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

}  // namespace yomitas::exporting
