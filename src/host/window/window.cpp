#include "host/window/window.h"

#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "host/screen/dumps.h"
#include "host/support/host_error.h"
#include "host/support/png_file.h"
#include "host/window/sdl_key_events.h"
#include "host/window/x11_errors.h"

namespace yomitas::host {
namespace {

constexpr const char* kTitle = "yomitas";
constexpr int64_t kLongestWaitMs = 1000;

// Where the screen goes in a window of out_width x out_height pixels: as large as fits with its
// shape kept (640 x 400, or 4:3 with aspect), centred, the rest black. From its own size up it
// grows by whole multiples, so that every dot stays the same size; smaller, it shrinks to fit.
SDL_Rect fitScreen(int out_width, int out_height, bool aspect) {
  const double width = FrameComposer::kWidth;
  const double height = aspect ? 480.0 : FrameComposer::kHeight;
  double scale = std::min(out_width / width, out_height / height);
  if (!aspect && scale >= 1.0) {
    scale = std::floor(scale);
  }
  const int shown_width = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int shown_height = std::max(1, static_cast<int>(std::lround(height * scale)));
  return SDL_Rect{(out_width - shown_width) / 2, (out_height - shown_height) / 2, shown_width,
                  shown_height};
}

HostError noDisplay(const std::string& why) {
  return HostError("no display to open a window on (" + why +
                   "); use --headless --keys FILE --out DIR to run without one");
}

}  // namespace

Window::Window(const WindowSettings& settings, std::ostream& notes) : settings_(settings) {
  // Without a display SDL falls back to its offscreen driver, which shows nothing to anyone; and
  // probing for one prints the libraries' own complaints, so with neither variable set there is
  // nothing to probe. SDL_VIDEODRIVER still chooses a driver explicitly (kmsdrm on a console).
  const bool driver_chosen = SDL_getenv("SDL_VIDEODRIVER") != nullptr;
  if (!driver_chosen && SDL_getenv("DISPLAY") == nullptr &&
      SDL_getenv("WAYLAND_DISPLAY") == nullptr) {
    throw noDisplay("neither DISPLAY nor WAYLAND_DISPLAY is set");
  }
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    installX11ErrorHandler();  // before SDL's X connections, so that SDL keeps it (x11_errors.h)
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw noDisplay(SDL_GetError());
  }
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (!driver_chosen && (driver == "offscreen" || driver == "dummy")) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw noDisplay("neither DISPLAY nor WAYLAND_DISPLAY leads to one");  // both unreachable
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, settings_.aspect ? "linear" : "nearest");
  // Frames are small and come only when the screen changes, so the software renderer straight
  // onto the window serves; a GL context would cost more per frame wherever GL runs in software.
  // The SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION variables still choose otherwise.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  const int logical_height = settings_.aspect ? 480 : FrameComposer::kHeight;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             FrameComposer::kWidth * settings_.scale,
                             logical_height * settings_.scale, SDL_WINDOW_RESIZABLE);
  if (window_ != nullptr) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ == nullptr) {
      // Some video drivers (Wayland) draw only through GL: let SDL pick what it has.
      SDL_SetHint(SDL_HINT_RENDER_DRIVER, "");
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
    }
  }
  if (renderer_ != nullptr) {
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 FrameComposer::kWidth, FrameComposer::kHeight);
  }
  if (texture_ == nullptr) {
    const std::string why = SDL_GetError();
    destroy();
    throw noDisplay(why);
  }
  SDL_StartTextInput();
  tone_.emplace(settings_.sound, notes);
}

Window::~Window() {
  destroy();
}

void Window::destroy() {
  tone_.reset();
  if (texture_ != nullptr)
    SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr)
    SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr)
    SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
    SDL_Quit();  // the last subsystem is gone: SDL's own state beside them goes too
  }
}

void Window::setStatus(const std::string& status) {
  const std::string title = status.empty() ? kTitle : std::string(kTitle) + " - " + status;
  SDL_SetWindowTitle(window_, title.c_str());
}

unsigned long Window::x11Window() const {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return 0;
  }
  return info.info.x11.window;
}

void Window::pump(platform::Machine& machine) {
  tone_->update(machine.buzzer().sounding(), machine.clock().nowMs());
  bool delivered = keyboard_.startPump(machine);
  delivered = keyboard_.typeWaiting(machine) || delivered;
  delivered = feed_.play(machine) || delivered;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    delivered = handle(event, machine) || delivered;
  }
  presentIfChanged(machine);
  if (delivered) {
    return;
  }
  if (SDL_WaitEventTimeout(&event, waitBudgetMs(machine)) != 0) {
    handle(event, machine);
    while (SDL_PollEvent(&event) != 0) {
      handle(event, machine);
    }
  }
  presentIfChanged(machine);
}

bool Window::handle(const SDL_Event& event, platform::Machine& machine) {
  switch (event.type) {
    case SDL_QUIT:
      throw platform::PowerOff();
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        keyboard_.handle(hostKeyEvent(event), machine);
        mouse_left_ = mouse_right_ = false;
        machine.mouse().setButtons(false, false);
      } else if (event.window.event == SDL_WINDOWEVENT_ENTER ||
                 event.window.event == SDL_WINDOWEVENT_LEAVE) {
        mouse_known_ = false;
      } else {
        exposed_ = true;  // shown, resized or uncovered: draw again
      }
      return false;
    case SDL_KEYDOWN:
      if ((event.key.keysym.mod & KMOD_ALT) != 0) {
        return hostKey(event.key, machine);
      }
      break;
    case SDL_TEXTINPUT:
      if ((SDL_GetModState() & KMOD_ALT) != 0) {
        return false;  // the text of a host key
      }
      break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return mouse(event, machine);
    default:
      break;
  }
  return keyboard_.handle(hostKeyEvent(event), machine);
}

bool Window::hostKey(const SDL_KeyboardEvent& key, platform::Machine& machine) {
  if (key.repeat != 0) {
    return false;
  }
  switch (key.keysym.sym) {
    case SDLK_RETURN:
      fullscreen_ = !fullscreen_;
      SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      exposed_ = true;
      break;
    case SDLK_s:
      screenshot(machine);
      break;
    case SDLK_q:
      throw platform::PowerOff();
    default:
      break;
  }
  return false;
}

bool Window::mouse(const SDL_Event& event, platform::Machine& machine) {
  if (event.type == SDL_MOUSEMOTION) {
    // Positions in the window are taken to the screen's dots through the rectangle it is shown
    // in; their differences are the motion, fed as mickeys so that the driver's ratio applies as
    // on the machine.
    const int x = (event.motion.x - shown_rect_.x) * FrameComposer::kWidth / shown_rect_.w;
    const int y = (event.motion.y - shown_rect_.y) * FrameComposer::kHeight / shown_rect_.h;
    if (mouse_known_) {
      machine.mouse().moveMickeys(x - mouse_x_, y - mouse_y_);
    }
    mouse_x_ = x;
    mouse_y_ = y;
    mouse_known_ = true;
    return true;
  }
  const bool down = event.type == SDL_MOUSEBUTTONDOWN;
  if (event.button.button == SDL_BUTTON_LEFT) {
    mouse_left_ = down;
  } else if (event.button.button == SDL_BUTTON_RIGHT) {
    mouse_right_ = down;
  } else {
    return false;
  }
  machine.mouse().setButtons(mouse_left_, mouse_right_);
  return true;
}

bool Window::blinks(const platform::Machine& machine) {
  const auto& text = machine.textVram();
  if (text.generation() != blink_checked_generation_) {
    any_blinking_ = FrameComposer::anyBlinking(text);
    blink_checked_generation_ = text.generation();
  }
  return any_blinking_ || text.cursorVisible();
}

int Window::waitBudgetMs(platform::Machine& machine) {
  const int64_t now_ms = machine.clock().nowMs();
  int64_t budget_ms = kLongestWaitMs;
  if (const auto deadline = machine.intervalTimer().deadlineMs()) {
    budget_ms = std::min(budget_ms, std::max<int64_t>(0, *deadline - now_ms));
  }
  if (blinks(machine)) {
    budget_ms = std::min(budget_ms, kBlinkHalfPeriodMs - now_ms % kBlinkHalfPeriodMs);
  }
  return static_cast<int>(budget_ms);
}

void Window::presentIfChanged(const platform::Machine& machine) {
  const auto& text = machine.textVram();
  const bool blink_on = !blinks(machine) || (machine.clock().nowMs() / kBlinkHalfPeriodMs) % 2 == 0;
  const Shown now{text.generation(),   machine.graphicsVram().generation(),
                  text.cursorOffset(), text.cursorVisible(),
                  text.lineCount(),    blink_on};
  if (now == shown_ && !exposed_) {
    return;
  }
  composer_.compose(machine, FrameComposer::Frame(frame_.data(), frame_.size()),
                    FrameComposer::Phase{blink_on, blink_on});
  SDL_UpdateTexture(texture_, nullptr, frame_.data(), FrameComposer::kWidth * 4);
  int out_width = 0;
  int out_height = 0;
  SDL_GetRendererOutputSize(renderer_, &out_width, &out_height);
  shown_rect_ = fitScreen(out_width, out_height, settings_.aspect);
  SDL_RenderClear(renderer_);  // black, the renderer's drawing colour, around the screen
  SDL_RenderCopy(renderer_, texture_, nullptr, &shown_rect_);
  SDL_RenderPresent(renderer_);
  shown_ = now;
  exposed_ = false;
}

void Window::screenshot(const platform::Machine& machine) {
  for (int number = 1; number < 1000; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "screenshot-%03d.png", number);
    const auto path = settings_.screenshot_directory / name;
    std::error_code error;
    if (std::filesystem::exists(path, error)) {
      continue;
    }
    try {
      writePng(path, FrameComposer::kWidth, FrameComposer::kHeight, PngFormat::kRgb,
               compositeRgb(machine));
      setStatus("screenshot " + path.string());
    } catch (const HostError& failure) {
      setStatus(failure.what());
    }
    return;
  }
}

}  // namespace yomitas::host
