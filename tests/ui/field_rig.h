// A fresh machine with the layers the field editor stands on, driven by groups of keys: each
// idle pass lets a running beep end, lets go of a key held for the last group, or delivers the
// next group (its entries all at once, as typed ahead, with SHIFT, CTRL or COPY held if asked).
// When the groups are used up the machine is switched off, so no test can hang. A test may look
// at the machine as each group arrives and as each timed wait begins to run out.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.h"
#include "graphics/call_layer.h"
#include "graphics/graphics_driver.h"
#include "hardcopy/hard_copy.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "ui/field_editor.h"

namespace yomitas::ui::testing {

namespace scan = platform::scan;

struct KeyGroup {
  std::vector<platform::KeyEntry> entries;
  uint8_t held = 0;  // scan code of SHIFT, CTRL or COPY held meanwhile; 0 for none
};

// Characters as a front-end processor delivers them (Shift-JIS as escapes).
inline KeyGroup typed(std::string_view bytes) {
  KeyGroup group;
  for (const char c : bytes) {
    group.entries.push_back({0, static_cast<uint8_t>(c)});
  }
  return group;
}

// A special key's buffer entry: the control character it carries, else 0.
inline platform::KeyEntry special(uint8_t scan_code) {
  switch (scan_code) {
    case scan::kReturn:
      return {scan_code, 0x0D};
    case scan::kEsc:
      return {scan_code, 0x1B};
    case scan::kBs:
      return {scan_code, 0x08};
    case scan::kTab:
      return {scan_code, 0x09};
    default:
      return {scan_code, 0x00};
  }
}

inline KeyGroup key(uint8_t scan_code, uint8_t held = 0) {
  return {{special(scan_code)}, held};
}

inline KeyGroup copyKey() {
  return {{}, scan::kCopy};
}

class GroupHost final : public platform::Host {
 public:
  using Look = std::function<void(const platform::Machine&)>;

  explicit GroupHost(platform::VirtualClock& clock) : clock_(clock) {}

  // at_key: the screen as the program waits for the next group; at_wait: the screen while a
  // timed wait (a beep) runs, before its clock is moved on.
  void look(Look at_key, Look at_wait) {
    at_key_ = std::move(at_key);
    at_wait_ = std::move(at_wait);
  }

  void add(const std::vector<KeyGroup>& groups) {
    groups_.insert(groups_.end(), groups.begin(), groups.end());
  }
  bool finished() const { return next_ == groups_.size(); }

  void pump(platform::Machine& machine) override {
    if (const auto deadline = machine.intervalTimer().deadlineMs()) {
      if (at_wait_) {
        at_wait_(machine);
      }
      clock_.advanceToMs(*deadline);
      return;
    }
    if (held_ != 0) {
      machine.keyboard().release(held_);
      held_ = 0;
      return;
    }
    if (next_ >= groups_.size()) {
      throw platform::PowerOff();
    }
    if (at_key_) {
      at_key_(machine);
    }
    const KeyGroup& group = groups_[next_++];
    if (group.held != 0) {
      machine.keyboard().press(group.held, 0);
      held_ = group.held;
    }
    for (const platform::KeyEntry entry : group.entries) {
      machine.keyboard().stuff(entry);
    }
  }

 private:
  platform::VirtualClock& clock_;
  std::vector<KeyGroup> groups_;
  std::size_t next_ = 0;
  uint8_t held_ = 0;
  Look at_key_;
  Look at_wait_;
};

struct FieldRig {
  FieldRig() { machine.setHost(&host); }

  uint16_t charAt(int row, int column) const {
    return machine.textVram().charWord((row - 1) * 80 + (column - 1));
  }
  uint16_t attrAt(int row, int column) const {
    return machine.textVram().attrWord((row - 1) * 80 + (column - 1)) & 0xFF;
  }
  int cursorRow() const { return machine.textVram().cursorOffset() / 160 + 1; }
  int cursorColumn() const { return machine.textVram().cursorOffset() % 160 / 2 + 1; }
  // Every beep so far, by its length.
  std::vector<int64_t> beepsMs() const {
    std::vector<int64_t> lengths;
    for (const auto& beep : machine.buzzer().beeps()) {
      lengths.push_back(beep.ms);
    }
    return lengths;
  }

  platform::VirtualClock clock;
  platform::Machine machine{platform::MachineSettings{}, clock};
  GroupHost host{clock};
  graphics::GraphicsDriver driver{machine};
  graphics::GraphicsCallLayer graphics{machine, driver};
  console::Console console{machine, driver};
  hardcopy::HardCopy hard_copy{machine, console, graphics};
  FieldEditor editor{console, hard_copy};
};

}  // namespace yomitas::ui::testing
