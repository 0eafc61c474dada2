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
#include "filechooser/file_chooser.h"
#include "graphics/call_layer.h"
#include "hardcopy/hard_copy.h"
#include "platform/machine.h"
#include "plot/plot_package.h"
#include "ui/field_editor.h"
#include "ui/menu.h"
#include "ui/panels.h"
#include "ui/prompts.h"
#include "viewer/colour_scales.h"
#include "viewer/count_image.h"
#include "viewer/display_lut.h"
#include "viewer/image_file.h"
#include "viewer/main_screen.h"
#include "viewer/picture.h"
#include "viewer/viewer_state.h"
#include "viewer/window_dialog.h"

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
  hardcopy::HardCopy& hard_copy;
  ui::FieldEditor& fields;
  ui::Menu& menu;
  ui::Prompts& prompts;
  filechooser::FileChooser& chooser;
};

class Viewer {
 public:
  // A DOS path holds at most 79 bytes.
  static constexpr std::size_t kProgramPathBytes = 79;

  // program_path: the DOS path of the program file (A:\YOMITAS.EXE), blank-padded or not.
  Viewer(const ViewerLayers& layers, console::TextView program_path);

  // The start-up, then the command loop until the user confirms the end (PowerOff passes
  // through).
  void viewerMain();

  const ViewerState& state() const { return state_; }
  const DisplayLut& lut() const { return lut_; }
  const ColourScales& colourScales() const { return scales_; }

 private:
  void startUp();
  void deriveDataDir();
  void drawPictureFrame();

  void commandLoop();
  void showKeyGuide(int32_t left_arrow, int32_t right_arrow);
  void imageCommand();
  void readChosenImage();
  void reportReadFailure(int32_t status);
  void windowCommand();
  bool endConfirmed();

  platform::Machine& machine_;
  graphics::GraphicsCallLayer& graphics_;
  console::Console& console_;
  plot::PlotPackage& plot_;
  ui::Panels& panels_;
  filechooser::DosDirectory& directory_;
  ImageFile& image_file_;
  ui::Menu& menu_;
  ui::Prompts& prompts_;
  filechooser::FileChooser& chooser_;
  FixedText<kProgramPathBytes> program_path_;
  ViewerState state_{};
  CountImage image_{};        // ReadImage changes it only when a read succeeds
  FixedText<13> shown_name_;  // the name in the left title box of the picture on screen
  DisplayLut lut_{};
  ColourScales scales_;
  MainScreen main_screen_;
  Picture picture_;
  WindowDialog dialog_;
};

}  // namespace yomitas::viewer
