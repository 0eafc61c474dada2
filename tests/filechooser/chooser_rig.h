// The file chooser with every layer below it over a machine of the given drives, the package
// started as the program starts it; for the chooser's tests and its benchmark.
#pragma once

#include "filechooser/dos_directory.h"
#include "filechooser/file_chooser.h"
#include "hardcopy/hard_copy.h"
#include "support/screen_rig.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/scroll_list.h"

namespace yomitas::filechooser::testing {

struct ChooserRig : plot::testing::ScreenRig {
  explicit ChooserRig(const platform::MachineSettings& settings) : ScreenRig(settings) {
    plot.plInit(4, 1);
  }

  ui::Panels panels{plot, console, graphics};
  hardcopy::HardCopy hard_copy{machine, console, graphics};
  ui::FieldEditor fields{console, hard_copy};
  ui::ScrollList list{console};
  DosDirectory directory{machine};
  FileChooser chooser{
      ChooserLayers{console, graphics, plot, hard_copy, panels, fields, list, directory}};
};

}  // namespace yomitas::filechooser::testing
