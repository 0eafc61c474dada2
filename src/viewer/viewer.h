// The viewer program: its state, count image, lookup table and colour scales, and its entry,
// viewerMain, which initialises the library packages and draws the empty main screen in the
// order the program always had. The program's own path, which MS-DOS hands every process, is
// where the base directory and so the data directory come from.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console.h"
#include "console/text.h"
#include "filechooser/dos_directory.h"
#include "graphics/call_layer.h"
#include "platform/machine.h"
#include "plot/plot_package.h"
#include "ui/panels.h"
#include "viewer/colour_scales.h"
#include "viewer/count_image.h"
#include "viewer/display_lut.h"
#include "viewer/image_file.h"
#include "viewer/main_screen.h"
#include "viewer/picture.h"
#include "viewer/viewer_state.h"

namespace yomitas::viewer {

// What the viewer is built over, in the order of the layers.
struct ViewerLayers {
  platform::Machine& machine;
  graphics::GraphicsCallLayer& graphics;
  console::Console& console;
  plot::PlotPackage& plot;
  ui::Panels& panels;
  filechooser::DosDirectory& directory;
  ImageFile& image_file;
};

class Viewer {
 public:
  // A DOS path holds at most 79 bytes.
  static constexpr std::size_t kProgramPathBytes = 79;

  // program_path: the DOS path of the program file (A:\YOMITAS.EXE), blank-padded or not.
  Viewer(const ViewerLayers& layers, console::TextView program_path);

  // The start-up, then the machine idles until it is switched off (PowerOff passes through).
  void viewerMain();

  const ViewerState& state() const { return state_; }
  const DisplayLut& lut() const { return lut_; }
  const ColourScales& colourScales() const { return scales_; }

 private:
  void startUp();
  void deriveDataDir();
  void drawPictureFrame();

  platform::Machine& machine_;
  graphics::GraphicsCallLayer& graphics_;
  plot::PlotPackage& plot_;
  ui::Panels& panels_;
  filechooser::DosDirectory& directory_;
  ImageFile& image_file_;
  FixedText<kProgramPathBytes> program_path_;
  ViewerState state_{};
  CountImage image_{};
  DisplayLut lut_{};
  ColourScales scales_;
  MainScreen main_screen_;
  Picture picture_;
};

}  // namespace yomitas::viewer
