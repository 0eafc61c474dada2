// The program's display window as other formats define a window. The program's ramp starts at
// low = max(0, level - width div 2) and climbs through its 16 colours over width sample values,
// so black is at low and white at low + width. DICOM's linear window runs from
// center - 0.5 - (width - 1) / 2 to center - 0.5 + (width - 1) / 2; the same ramp there is
// Window Width = width + 1 and Window Center = low + width / 2 + 0.5. That linear window cut
// into 16 bands is not quite the program's display, which truncates in single precision: some
// values inside the ramp fall one band lower there. The VOI LUT below is the program's display
// itself, value by value, and exists for every width.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace yomitas::exporting {

// The sample values where the program's ramp starts and ends.
struct CountRange {
  int64_t low = 0;
  int64_t high = 0;
};

struct DicomWindow {
  double center = 0;
  double width = 0;
};

// None for a width of 0 or less, which has no ramp to write.
std::optional<CountRange> windowRamp(int32_t level, int32_t width);
std::optional<DicomWindow> dicomWindow(int32_t level, int32_t width);

// The program's display of every stored value as an 8-bit grey: greys[v] is the grey the viewer
// shows a sample of value v in through its grey scale (band b is grey b * 17, so the 16 bands
// run from 0 to 255). explanation names the window.
struct VoiLut {
  std::array<uint8_t, 256> greys{};
  std::string explanation;
};

VoiLut displayVoiLut(int32_t level, int32_t width);

}  // namespace yomitas::exporting
