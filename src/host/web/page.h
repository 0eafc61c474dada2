// The page front end's side of idle(): the person's keys, text, mouse and buttons from the page's
// events into the host keyboard and the mouse driver, the opening script played, a frame on the
// canvas whenever the screen changed (the cursor and blinking cells blinking as in the window),
// the buzzer, and a wait for the next event or deadline that gives the browser its turn.
#pragma once

#include <cstdint>
#include <vector>

#include "host/keys/host_keyboard.h"
#include "host/screen/frame_composer.h"
#include "host/web/page_bridge.h"
#include "host/web/script_player.h"
#include "platform/machine.h"

namespace yomitas::host {

class Page final : public platform::Host {
 public:
  static constexpr int64_t kBlinkHalfPeriodMs = 500;

  explicit Page(ScriptPlayer script) : script_(std::move(script)) {}

  void pump(platform::Machine& machine) override;

 private:
  // What the shown frame was made from; a new frame is due when it differs.
  struct Shown {
    uint64_t text_generation = ~uint64_t{0};
    uint64_t graphics_generation = ~uint64_t{0};
    uint16_t cursor_offset = 0;
    bool cursor_visible = false;
    int lines = 0;
    bool blink_on = false;
    bool as_dumps = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  bool handle(const page::Event& event, platform::Machine& machine);
  bool mouse(const page::Event& event, platform::Machine& machine);
  bool releaseClicked(platform::Machine& machine);
  bool takeEvents(platform::Machine& machine);
  int waitBudgetMs(platform::Machine& machine);
  bool blinks(const platform::Machine& machine);
  void presentIfChanged(const platform::Machine& machine);
  void compose(const platform::Machine& machine, FrameComposer::Phase phase);

  ScriptPlayer script_;
  bool script_reported_ = false;
  HostKeyboard keyboard_;
  FrameComposer composer_;
  std::vector<uint32_t> frame_ = std::vector<uint32_t>(FrameComposer::kPixels);
  Shown shown_;
  bool as_dumps_ = false;  // the frame is held as the dumps show it until the next event
  bool buzzer_on_ = false;
  int held_keys_ = 0;  // as the page was last told
  uint64_t blink_checked_generation_ = ~uint64_t{0};
  bool any_blinking_ = false;
  bool mouse_left_ = false;
  bool mouse_right_ = false;
  bool pressed_left_ = false;  // went down in this pump
  bool pressed_right_ = false;
  bool release_due_ = false;  // let go in the pump it went down in: released at the next
  bool mouse_known_ = false;
  int mouse_x_ = 0;
  int mouse_y_ = 0;
};

}  // namespace yomitas::host
