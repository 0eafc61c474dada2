// The screen the package initialisation lays out (20 lines, panel in columns 63..79, colour 4),
// with a ScriptedHost playing keys into the machine's key buffer, a hard copy for COPY and the
// printer's bytes; plus the key steps the toolkit tests type and readers of a text row.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "console/scripted_host.h"
#include "hardcopy/hard_copy.h"
#include "support/screen_rig.h"

namespace yomitas::ui::testing {

namespace scan = platform::scan;
using console::testing::press;
using console::testing::release;
using console::testing::Step;
using console::testing::stuff;
using console::testing::timer;

// Attribute bytes of the toolkit's looks: colour in bits 5..7, bit 0 visible, bit 2 reverse.
inline constexpr uint16_t kWhite = 0xE1;
inline constexpr uint16_t kWhiteReverse = 0xE5;
inline constexpr uint16_t kGreen = 0x81;  // the panel colour 4
inline constexpr uint16_t kGreenReverse = 0x85;

// Keys as the keyboard buffers them, with no key left held (the release waits never wait).
inline Step keyEsc() {
  return stuff(scan::kEsc, 0x1B);
}
inline Step keyReturn() {
  return stuff(scan::kReturn, 0x0D);
}
inline Step keyScan(uint8_t scan_code) {
  return stuff(scan_code, 0x00);
}
inline Step keyChar(uint8_t character) {
  return stuff(0x00, character);
}
// COPY is seen held, not buffered: down, the copy's 500 ms beep runs out, up.
inline std::vector<Step> keyCopy() {
  return {press(scan::kCopy), timer(), release(scan::kCopy)};
}
// A key pressed with a modifier held.
inline std::vector<Step> withModifier(uint8_t modifier, const Step& key) {
  return {press(modifier), key, release(modifier)};
}

struct KeyedScreenRig : plot::testing::ScreenRig {
  KeyedScreenRig() {
    plot.plInit(4, 1);
    machine.setHost(&host);
    machine.printer().addSink([this](uint8_t byte) { printed.push_back(byte); });
  }

  // Steps at once, outside any wait: keys already waiting when a routine starts.
  void typeAhead(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      host.apply(step, machine);
    }
  }
  // The cells of a row as one byte each (the low byte of each character word).
  std::string rowText(int row, int first_column, int last_column) const {
    std::string text;
    for (int column = first_column; column <= last_column; ++column) {
      text.push_back(static_cast<char>(charAt(row, column) & 0xFF));
    }
    return text;
  }
  // The attributes of a row's cells, each as one byte.
  std::vector<uint16_t> rowAttributes(int row, int first_column, int last_column) const {
    std::vector<uint16_t> attributes;
    for (int column = first_column; column <= last_column; ++column) {
      attributes.push_back(attrAt(row, column));
    }
    return attributes;
  }

  console::testing::ScriptedHost host{clock};
  hardcopy::HardCopy hard_copy{machine, console, graphics};
  std::vector<uint8_t> printed;
};

// Steps one after another, from single steps and groups.
inline std::vector<Step> keys(std::initializer_list<std::vector<Step>> groups) {
  std::vector<Step> all;
  for (const auto& group : groups) {
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

}  // namespace yomitas::ui::testing
