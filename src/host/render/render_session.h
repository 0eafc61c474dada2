// One image rendered: a machine of its own with the image's directory as drive A:, the whole
// viewer program on it, and the headless runner playing the render's key script. The screen is
// taken at the script's SNAP, just after the image was drawn; with the hard copy, the COPY key
// then prints it through the virtual printer into a pages directory of the session's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/batch/batch_plan.h"
#include "host/render/render_keys.h"
#include "host/screen/dumps.h"

namespace yomitas::host {

struct RenderSettings {
  RenderWindow window;
  bool picture = false;
  bool hard_copy = false;
  bool indices = false;  // the screen (or picture) as its PNG's indices and palette, no PNG
};

struct RenderedImage {
  bool drawn = false;  // false when the viewer did not draw the image (reason says why)
  std::string reason;
  std::string png;                           // the screen, or only the picture
  CompositeIndices indexed;                  // the same without the PNG, when indices were asked
  std::vector<std::filesystem::path> pages;  // the printed pages' PNG and PDF files, in order
};

// Runs the session. pages_directory (used with the hard copy) must be empty; the pages are left
// there for the caller to move. Throws HostError when a page cannot be written.
RenderedImage renderImage(const BatchJob& job, const RenderSettings& settings,
                          const std::filesystem::path& pages_directory);

}  // namespace yomitas::host
