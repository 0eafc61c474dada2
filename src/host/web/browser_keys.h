// The browser's names of the physical keys (KeyboardEvent.code, the UI Events standard's code
// values) as the HID usages the host keyboard's key map is keyed by. The standard names each key
// after the one its usage stands for, so a code names the same key on every layout.
#pragma once

#include <optional>
#include <string_view>

#include "host/keys/hid_usages.h"

namespace yomitas::host {

// The usage of a code; nothing for a code of no key the standard gives a usage.
std::optional<HidUsage> hidUsageOfCode(std::string_view code);

}  // namespace yomitas::host
