// A fresh machine with the console layer over it, driven by a ScriptedHost, for every console
// test; plus readers of the text VRAM by row and column counted from 1, as the console counts.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "graphics/graphics_driver.h"
#include "platform/machine.h"
#include "scripted_host.h"

namespace yomitas::console::testing {

inline platform::MachineSettings settingsWith(
    platform::GraphicsVariant graphics = platform::GraphicsVariant::kExtended,
    bool mouse_installed = true) {
  platform::MachineSettings settings;
  settings.graphics = graphics;
  settings.mouse_installed = mouse_installed;
  return settings;
}

// The bytes of a text written as a literal (Shift-JIS as escapes).
inline std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}

struct ConsoleRig {
  explicit ConsoleRig(const platform::MachineSettings& settings = settingsWith())
      : machine(settings, clock) {
    machine.setHost(&host);
    machine.printer().addSink([this](uint8_t byte) { printed.push_back(byte); });
  }

  uint16_t charAt(int row, int column) const {
    return machine.textVram().charWord((row - 1) * 80 + (column - 1));
  }
  uint16_t attrAt(int row, int column) const {
    return machine.textVram().attrWord((row - 1) * 80 + (column - 1));
  }
  // Fills rows first..last, every column, with a letter per row ('a' for row 1) in attribute 41h,
  // so moved and untouched cells can be told apart.
  void fillRows(int first, int last) {
    for (int row = first; row <= last; ++row) {
      for (int column = 1; column <= 80; ++column) {
        machine.textVram().setCharWord((row - 1) * 80 + column - 1,
                                       static_cast<uint16_t>('a' + row - 1));
        machine.textVram().setAttrWord((row - 1) * 80 + column - 1, 0x41);
      }
    }
  }
  // The hardware cursor as (row, column) counted from 1.
  int cursorRow() const { return machine.textVram().cursorOffset() / 160 + 1; }
  int cursorColumn() const { return machine.textVram().cursorOffset() % 160 / 2 + 1; }

  platform::VirtualClock clock;
  platform::Machine machine;
  ScriptedHost host{clock};
  graphics::GraphicsDriver driver{machine};
  Console console{machine, driver};
  std::vector<uint8_t> printed;
};

}  // namespace yomitas::console::testing
