// Environment variables set or cleared for one test and put back afterwards, and the set a window
// test needs to reach only its private X server: its display, no Wayland, SDL's own choice of
// video driver, silent audio, and no session bus (libdbus would otherwise try to start one).
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace yomitas::testing {

class Environment {
 public:
  Environment() = default;
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }

  void useXDisplay(const std::string& display) {
    set("DISPLAY", display.c_str());
    set("WAYLAND_DISPLAY", nullptr);
    set("SDL_VIDEODRIVER", nullptr);
    set("SDL_AUDIODRIVER", "dummy");
    set("DBUS_SESSION_BUS_ADDRESS", "disabled:");
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace yomitas::testing
