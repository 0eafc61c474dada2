// The PC-98 keys that have a name: the key script's key names, with the scan code each key sends
// and the character code the BIOS puts beside it in the key buffer. Keys with no character of their
// own give 00h, so that the program reads them as their scan code.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/keyboard.h"

namespace yomitas::host {

struct NamedKey {
  std::string_view name;
  uint8_t scan = 0;
  uint8_t character = 0;
};

namespace scan = platform::scan;

inline constexpr NamedKey kNamedKeys[] = {
    {"ESC", scan::kEsc, 0x1B},
    {"RETURN", scan::kReturn, 0x0D},
    {"BS", scan::kBs, 0x08},
    {"TAB", scan::kTab, 0x09},
    {"SPACE", scan::kSpace, 0x20},
    {"XFER", scan::kXfer, 0x00},
    {"NFER", scan::kNfer, 0x00},
    {"ROLLUP", scan::kRollUp, 0x00},
    {"ROLLDOWN", scan::kRollDown, 0x00},
    {"INS", scan::kIns, 0x00},
    {"DEL", scan::kDel, 0x00},
    {"UP", scan::kUp, 0x00},
    {"LEFT", scan::kLeft, 0x00},
    {"RIGHT", scan::kRight, 0x00},
    {"DOWN", scan::kDown, 0x00},
    {"HOME", scan::kHome, 0x00},
    {"HELP", scan::kHelp, 0x00},
    {"STOP", scan::kStop, 0x00},
    {"COPY", scan::kCopy, 0x00},
    {"F1", scan::kF1 + 0, 0x00},
    {"F2", scan::kF1 + 1, 0x00},
    {"F3", scan::kF1 + 2, 0x00},
    {"F4", scan::kF1 + 3, 0x00},
    {"F5", scan::kF1 + 4, 0x00},
    {"F6", scan::kF1 + 5, 0x00},
    {"F7", scan::kF1 + 6, 0x00},
    {"F8", scan::kF1 + 7, 0x00},
    {"F9", scan::kF1 + 8, 0x00},
    {"F10", scan::kF1 + 9, 0x00},
    {"SHIFT", scan::kShift, 0x00},
    {"CTRL", scan::kCtrl, 0x00},
};

constexpr std::optional<NamedKey> findNamedKey(std::string_view name) {
  for (const NamedKey& key : kNamedKeys) {
    if (key.name == name) {
      return key;
    }
  }
  return std::nullopt;
}

constexpr bool isModifier(uint8_t scan_code) {
  return scan_code == scan::kShift || scan_code == scan::kCtrl;
}

}  // namespace yomitas::host
