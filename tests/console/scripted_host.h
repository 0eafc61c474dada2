// The console tests' host: a table of steps, one applied at each idle() (press or release a key,
// stuff a buffer entry, move or click the mouse, let the interval timer run out). When the steps
// are used up it switches the machine off, so no test can hang in a wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/machine.h"

namespace yomitas::console::testing {

struct Step {
  enum class Action : uint8_t {
    kNothing,  // an idle pass in which nothing happens
    kPress,    // key down: table bit and, for a buffered key, its entry
    kRelease,
    kStuff,    // a buffer entry with no key held (typed-ahead text, an auto-repeat)
    kButtons,  // mouse buttons as given
    kMove,     // mouse moved by (dx, dy) screen pixels
    kTimer,    // the clock jumps to the interval timer's deadline
  };
  Action action = Action::kNothing;
  uint8_t scan = 0;
  uint8_t character = 0;
  bool left = false;
  bool right = false;
  int dx = 0;
  int dy = 0;
};

inline Step nothing() {
  return {};
}
inline Step press(uint8_t scan, uint8_t character = 0) {
  return {Step::Action::kPress, scan, character};
}
inline Step release(uint8_t scan) {
  return {Step::Action::kRelease, scan};
}
inline Step stuff(uint8_t scan, uint8_t character) {
  return {Step::Action::kStuff, scan, character};
}
inline Step buttons(bool left, bool right) {
  Step step{Step::Action::kButtons};
  step.left = left;
  step.right = right;
  return step;
}
inline Step move(int dx, int dy) {
  Step step{Step::Action::kMove};
  step.dx = dx;
  step.dy = dy;
  return step;
}
inline Step timer() {
  return {Step::Action::kTimer};
}

class ScriptedHost final : public platform::Host {
 public:
  explicit ScriptedHost(platform::VirtualClock& clock) : clock_(clock) {}

  void add(const std::vector<Step>& steps) {
    steps_.insert(steps_.end(), steps.begin(), steps.end());
  }
  std::size_t stepsTaken() const { return next_; }
  bool finished() const { return next_ == steps_.size(); }
  // The interrupt mask as each pump found it.
  const std::vector<uint8_t>& masksSeen() const { return masks_seen_; }

  void pump(platform::Machine& machine) override {
    masks_seen_.push_back(machine.interruptMask());
    if (next_ >= steps_.size()) {
      throw platform::PowerOff();
    }
    apply(steps_[next_++], machine);
  }

  // A step at once, outside any wait: how a test sets up keys already held or waiting.
  void apply(const Step& step, platform::Machine& machine) {
    switch (step.action) {
      case Step::Action::kNothing:
        break;
      case Step::Action::kPress:
        machine.keyboard().press(step.scan, step.character);
        break;
      case Step::Action::kRelease:
        machine.keyboard().release(step.scan);
        break;
      case Step::Action::kStuff:
        machine.keyboard().stuff({step.scan, step.character});
        break;
      case Step::Action::kButtons:
        machine.mouse().setButtons(step.left, step.right);
        break;
      case Step::Action::kMove:
        machine.mouse().movePixels(step.dx, step.dy);
        break;
      case Step::Action::kTimer:
        if (const auto deadline = machine.intervalTimer().deadlineMs()) {
          clock_.advanceToMs(*deadline);
        }
        break;
    }
  }

 private:
  platform::VirtualClock& clock_;
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<uint8_t> masks_seen_;
};

}  // namespace yomitas::console::testing
