// The three display timing sets GD_INIT copies into the driver's work area: the mode flip-flop
// values for port 6Ah, the graphic GDC's SYNC parameters and its PITCH parameter. Only set 2 is
// ever sent (by GD_SCREEN, when the GDC still runs at the slower timing).
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::graphics {

struct DisplayTimingSet {
  std::array<uint8_t, 2> mode_values{};  // port 6Ah
  uint8_t sync_command = 0x0E;
  std::array<uint8_t, 8> sync_parameters{};
  uint8_t pitch_command = 0x47;
  uint8_t pitch_parameter = 0;
};

inline constexpr std::array<DisplayTimingSet, 3> kDisplayTimingSets = {{
    {{0x82, 0x84}, 0x0E, {0x02, 0x26, 0x03, 0x11, 0x83, 0x07, 0x90, 0x65}, 0x47, 0x28},  // 400
                                                                                         // lines
    {{0x83, 0x85},
     0x0E,
     {0x02, 0x4E, 0x07, 0x25, 0x87, 0x07, 0x90, 0x65},
     0x47,
     0x50},  // GD_SCREEN
    {{0x82, 0x84}, 0x0E, {0x02, 0x26, 0x03, 0x11, 0x86, 0x0F, 0xC8, 0x84}, 0x47, 0x28},  // 200
                                                                                         // lines
}};

}  // namespace yomitas::graphics
