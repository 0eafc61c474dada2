// The keys a render presses: the same key script a person would type into the headless runner to
// set the window in the dialog, walk the colour scales, choose the image in the file chooser and
// print the screen, so that a render and a session keyed by hand show the same screen.
#pragma once

#include <string>

#include "host/batch/image_choice.h"

namespace yomitas::host {

struct RenderWindow {
  int level = 128;
  int width = 256;
  int colour_scale = 1;
};

// The name of the SNAP that the screen is taken at, just after the image was drawn.
inline constexpr const char* kRenderSnap = "rendered";

// The key script, from start-up: window dialog (menu item 3, each field cleared with HOME, the
// value typed, RETURN; RETURN on the start button), the colour command (item 2) pressed until
// the scale is shown, item 1 and the choice, SNAP rendered, and COPY when hard_copy.
std::string renderKeyScript(const RenderWindow& window, const ImageChoice& choice, bool hard_copy);

}  // namespace yomitas::host
