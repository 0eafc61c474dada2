/*
 * Turns a window, a colour scale and an image choice into one key script, appended in the order
 * the keys are pressed. The script moves the menu bar by relative steps, so the code keeps track
 * of the item the bar stands on and works out the next moves from it.
 */
#include "host/render/render_keys.h"

#include <string_view>

namespace yomitas::host {
namespace {

// The menu item the bar stands on after the window dialog or the colour command.
constexpr int kWindowItem = 3;
constexpr int kColourItem = 2;

// A key script text token: backslashes and quotes escaped.
std::string quoted(std::string_view text) {
  std::string token = "\"";
  for (const char c : text) {
    if (c == '\\' || c == '"') {
      token += '\\';
    }
    token += c;
  }
  return token + "\"";
}

// Ends in a space so that another key can follow; zero times gives no key at all.
std::string repeated(const char* key, int times) {
  if (times <= 0) {
    return "";
  }
  return times == 1 ? std::string(key) + " " : std::string(key) + "*" + std::to_string(times) + " ";
}

}  // namespace

std::string renderKeyScript(const RenderWindow& window, const ImageChoice& choice, bool hard_copy) {
  std::string script = "# the window dialog\nDOWN DOWN RETURN HOME " +
                       quoted(std::to_string(window.level)) + " RETURN HOME " +
                       quoted(std::to_string(window.width)) + " RETURN RETURN\n";
  int bar = kWindowItem;
  if (window.colour_scale > 1) {
    script += "# the colour command\nUP " + repeated("RETURN", window.colour_scale - 1) + "\n";
    bar = kColourItem;
  }
  // The bar goes up to item 1 from where the last command left it: two UPs from item 3, one from
  // item 2. Scale 3, for instance, gives UP RETURN*2 and then UP RETURN HOME.
  script += "# the image\n" + repeated("UP", bar - 1) + "RETURN HOME ";
  if (const auto* typed = std::get_if<TypedPath>(&choice)) {
    script += quoted(typed->dos_path) + " RETURN\n";
  } else {
    script += quoted("A:\\") + " RETURN " +
              repeated("DOWN", std::get<ListedEntry>(choice).rows_down) + "RETURN\n";
  }
  script += std::string("SNAP ") + kRenderSnap + "\n";
  if (hard_copy) {
    script += "COPY\n";
  }
  return script;
}

}  // namespace yomitas::host
