// The toolkit's confirmation prompts: "[YES/NO]" at a place on the text screen, chosen with the
// keyboard or the mouse, and the program's end question on the bottom line, which shuts the
// console down on YES.
#pragma once

#include <cstdint>

#include "console/console.h"
#include "hardcopy/hard_copy.h"

namespace yomitas::ui {

class Prompts {
 public:
  Prompts(console::Console& console, hardcopy::HardCopy& hard_copy);

  // answer in: 4Eh preselects NO, anything else YES; out: 59h, 79h, 4Eh, 6Eh or KEY_ESC.
  void uiYesNo(int32_t row, int32_t column, int32_t& answer);
  // go_on: 0 after YES (the console is shut down), 1 after NO.
  void uiConfirmExit(int32_t& go_on);

 private:
  // What one key does to the prompt.
  struct Step {
    enum class Outcome : uint8_t { kNothing, kAnswer, kSelectYes, kSelectNo, kCopy };
    Outcome outcome = Outcome::kNothing;
    int32_t answer = 0;  // with kAnswer
  };

  static Step step(bool yes, int32_t kind, console::KeyCode key);
  void showChoice(int32_t row, int32_t column, bool yes);

  console::Console& console_;
  hardcopy::HardCopy& hard_copy_;
};

}  // namespace yomitas::ui
