// The composition root: builds every layer of the program over one machine, in dependency order,
// and runs the program's entry. Front ends and end-to-end tests build one System per run.
#pragma once

#include <string>

#include "console/console.h"
#include "filechooser/dos_directory.h"
#include "filechooser/file_chooser.h"
#include "graphics/call_layer.h"
#include "graphics/graphics_driver.h"
#include "hardcopy/hard_copy.h"
#include "platform/machine.h"
#include "plot/plot_package.h"
#include "ui/field_editor.h"
#include "ui/menu.h"
#include "ui/panels.h"
#include "ui/prompts.h"
#include "ui/scroll_list.h"
#include "viewer/image_file.h"
#include "viewer/viewer.h"

namespace yomitas::viewer {

// What MS-DOS tells the program about itself.
struct SystemSettings {
  // The program file's DOS path, as bytes in Shift-JIS; the base directory is derived from it.
  std::string program_path = "A:\\YOMITAS.EXE";
};

class System {
 public:
  explicit System(platform::Machine& machine, const SystemSettings& settings = {});
  ~System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;

  // Runs the program until it returns. PowerOff and ProcessExit pass through to the caller.
  void run();

  const Viewer& viewer() const { return viewer_; }
  const plot::PlotPackage& plot() const { return plot_; }
  const console::Console& console() const { return console_; }

 private:
  platform::Machine& machine_;
  graphics::GraphicsDriver driver_{machine_};
  graphics::GraphicsCallLayer graphics_{machine_, driver_};
  console::Console console_{machine_, driver_};
  plot::PlotPackage plot_{console_, graphics_};
  ui::Panels panels_{plot_, console_, graphics_};
  filechooser::DosDirectory directory_{machine_};
  ImageFile image_file_{machine_.dos()};
  hardcopy::HardCopy hard_copy_{machine_, console_, graphics_};
  ui::FieldEditor fields_{console_, hard_copy_};
  ui::ScrollList list_{console_};
  ui::Menu menu_{plot_, console_, hard_copy_};
  ui::Prompts prompts_{console_, hard_copy_};
  filechooser::FileChooser chooser_{filechooser::ChooserLayers{
      console_, graphics_, plot_, hard_copy_, panels_, fields_, list_, directory_}};
  Viewer viewer_;
};

}  // namespace yomitas::viewer
