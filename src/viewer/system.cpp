/*
 * Hands the program path and references to the layers, which the header's member initialisers
 * build first, to the Viewer, which is declared last so that everything it refers to already
 * exists.
 */
#include "viewer/system.h"

namespace yomitas::viewer {
namespace {

// The view only borrows the string's bytes; that is enough because Viewer's constructor copies the
// path before settings can go away.
console::TextView bytesOf(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

}  // namespace

System::System(platform::Machine& machine, const SystemSettings& settings)
    : machine_(machine),
      viewer_(ViewerLayers{machine_, graphics_, console_, plot_, panels_, directory_, image_file_,
                           hard_copy_, fields_, menu_, prompts_, chooser_},
              bytesOf(settings.program_path)) {}

System::~System() = default;

void System::run() {
  viewer_.viewerMain();
}

}  // namespace yomitas::viewer
