// The host keys that stand for PC-98 keys of their own, by physical key: every front end's key
// map. Each row names its key from named_keys.h, where its scan code and character are written.
// Character keys are not here: their text comes from the host's layout and takes its scan code
// from the JIS layout, so that a key gives what its cap shows on the host.
#pragma once

#include <optional>
#include <string_view>

#include "host/keys/hid_usages.h"
#include "host/keys/named_keys.h"

namespace yomitas::host {

struct PhysicalKey {
  HidUsage usage = 0;
  std::string_view name;  // in kNamedKeys
};

inline constexpr PhysicalKey kPhysicalKeys[] = {
    {kHidReturn, "RETURN"},
    {kHidKeypadEnter, "RETURN"},
    {kHidEscape, "ESC"},
    {kHidBackspace, "BS"},
    {kHidTab, "TAB"},
    {kHidUp, "UP"},
    {kHidLeft, "LEFT"},
    {kHidRight, "RIGHT"},
    {kHidDown, "DOWN"},
    {kHidInsert, "INS"},
    {kHidDelete, "DEL"},
    {kHidHome, "HOME"},
    {kHidEnd, "HELP"},
    {kHidPageDown, "ROLLUP"},
    {kHidPageUp, "ROLLDOWN"},
    {kHidPause, "STOP"},
    {kHidPrintScreen, "COPY"},
    {kHidF12, "COPY"},
    {kHidF1, "F1"},
    {kHidF2, "F2"},
    {kHidF3, "F3"},
    {kHidF4, "F4"},
    {kHidF5, "F5"},
    {kHidF6, "F6"},
    {kHidF7, "F7"},
    {kHidF8, "F8"},
    {kHidF9, "F9"},
    {kHidF10, "F10"},
    {kHidInternational4, "XFER"},  // Henkan
    {kHidInternational5, "NFER"},  // Muhenkan
    {kHidLeftShift, "SHIFT"},
    {kHidRightShift, "SHIFT"},
    {kHidLeftCtrl, "CTRL"},
    {kHidRightCtrl, "CTRL"},
};

constexpr bool allPhysicalKeysNamed() {
  for (const PhysicalKey& key : kPhysicalKeys) {
    if (!findNamedKey(key.name)) {
      return false;
    }
  }
  return true;
}
static_assert(allPhysicalKeysNamed(), "a row of kPhysicalKeys names no key of kNamedKeys");

// The PC-98 key a physical key stands for, or nothing for a character key or one of no use.
constexpr std::optional<NamedKey> findPhysicalKey(HidUsage usage) {
  for (const PhysicalKey& key : kPhysicalKeys) {
    if (key.usage == usage) {
      return findNamedKey(key.name);
    }
  }
  return std::nullopt;
}

}  // namespace yomitas::host
