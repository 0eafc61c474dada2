// The window front end: an SDL2 window that shows the machine's screen at an integer scale (or as
// 4:3), fitted to a window made smaller, feeds it the host keyboard, mouse and clock, and sounds
// its buzzer. idle() waits here for the next event or deadline, and a frame is presented only when
// the screen changed, so a waiting program costs next to no CPU. Closing the window or Alt+Q
// switches the machine off.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/keys/host_keyboard.h"
#include "host/keys/key_feed.h"
#include "host/screen/frame_composer.h"
#include "host/window/buzzer_tone.h"
#include "platform/machine.h"

namespace yomitas::host {

struct WindowSettings {
  int scale = 2;
  bool aspect = false;  // 640 x 400 shown as 4:3
  bool sound = true;
  std::filesystem::path screenshot_directory = ".";
};

class Window final : public platform::Host {
 public:
  static constexpr int64_t kBlinkHalfPeriodMs = 500;

  // Opens the window; throws HostError, naming --headless, when there is no display. notes hears
  // what the window does otherwise than asked (no sound device for the buzzer).
  Window(const WindowSettings& settings, std::ostream& notes);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  void pump(platform::Machine& machine) override;

  // Keys the host plays into the machine before the person's own, from the first idle on.
  void feed(KeyFeed keys) { feed_ = std::move(keys); }
  // Shown in the title beside the program's name (where a page was printed, a screenshot saved).
  void setStatus(const std::string& status);
  // The X11 window, for tests that grab the screen and send keys; 0 on other video drivers.
  unsigned long x11Window() const;

 private:
  // What the presented frame was made from; a new frame is due when it differs.
  struct Shown {
    uint64_t text_generation = ~uint64_t{0};
    uint64_t graphics_generation = ~uint64_t{0};
    uint16_t cursor_offset = 0;
    bool cursor_visible = false;
    int lines = 0;
    bool blink_on = false;
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  void destroy();
  bool handle(const SDL_Event& event, platform::Machine& machine);
  bool hostKey(const SDL_KeyboardEvent& key, platform::Machine& machine);
  bool mouse(const SDL_Event& event, platform::Machine& machine);
  int waitBudgetMs(platform::Machine& machine);
  void presentIfChanged(const platform::Machine& machine);
  bool blinks(const platform::Machine& machine);
  void screenshot(const platform::Machine& machine);

  WindowSettings settings_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  std::optional<BuzzerTone> tone_;  // opened once the display is known to be there
  HostKeyboard keyboard_;
  KeyFeed feed_;
  FrameComposer composer_;
  std::vector<uint32_t> frame_ = std::vector<uint32_t>(FrameComposer::kPixels);
  Shown shown_;
  // Where the screen was last drawn in the window.
  SDL_Rect shown_rect_{0, 0, FrameComposer::kWidth, FrameComposer::kHeight};
  bool exposed_ = true;  // the window's contents were lost and need a present
  uint64_t blink_checked_generation_ = ~uint64_t{0};
  bool any_blinking_ = false;
  bool fullscreen_ = false;
  bool mouse_left_ = false;
  bool mouse_right_ = false;
  bool mouse_known_ = false;  // whether mouse_x_/mouse_y_ hold the last position
  int mouse_x_ = 0;
  int mouse_y_ = 0;
};

}  // namespace yomitas::host
