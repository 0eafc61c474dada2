// viewerMain: the start-up of the main screen, step by step, and the data directory.
#include "viewer/viewer.h"

#include <algorithm>

namespace yomitas::viewer {
namespace {

constexpr int32_t kPanelColour = 4;
constexpr int32_t kLayoutMode = 1;  // striped bands across the whole width
constexpr int32_t kTitleColour = 7;
constexpr int32_t kDottedStyle = 0;

}  // namespace

// The path is copied, so program_path need only last through this call. The layers are kept as
// references and must outlive the Viewer; fields and hard_copy are not kept here but handed
// straight to dialog_.
Viewer::Viewer(const ViewerLayers& layers, console::TextView program_path)
    : machine_(layers.machine),
      graphics_(layers.graphics),
      console_(layers.console),
      plot_(layers.plot),
      panels_(layers.panels),
      directory_(layers.directory),
      image_file_(layers.image_file),
      menu_(layers.menu),
      prompts_(layers.prompts),
      chooser_(layers.chooser),
      program_path_(FixedText<kProgramPathBytes>::copyOf(program_path)),
      scales_(layers.graphics),
      main_screen_(layers.console, layers.graphics),
      picture_(layers.graphics, layers.panels),
      dialog_(layers.console, layers.panels, layers.fields, layers.hard_copy) {}

void Viewer::viewerMain() {
  startUp();
  commandLoop();
}

// The order matters: the rectangle and display window in state_ must be set before the frame,
// colour bar, scale and lookup table, which all read them.
void Viewer::startUp() {
  plot_.plInit(kPanelColour, kLayoutMode);
  deriveDataDir();
  panels_.uiTitle(FixedText<1>{}.view(), kTitleColour, console::kAttrReverse);
  panels_.uiPanelTitle(kTitleBoxName.view(), kTitleColour, console::kAttrReverse);
  state_.level = 128;
  state_.width = 256;
  // Both corners belong to the picture: 396 - 141 + 1 = 256 columns and 326 - 71 + 1 = 256 rows.
  state_.x0 = 141;
  state_.y0 = 71;
  state_.x1 = 396;
  state_.y1 = 326;
  state_.colourCount = 16;
  state_.imageLoaded = 0;
  scales_.SetGreyScale();
  drawPictureFrame();
  main_screen_.DrawColourBar(state_.x0, state_.y0, state_.y1);
  picture_.DrawScale(state_.x0, state_.y0, state_.y1, state_.level, state_.width);
  // The table takes the same level and width as the scale drawn just above, so a change to either
  // value has to reach both calls.
  BuildDisplayLut(state_.level, state_.width, state_.colourCount, lut_);
  main_screen_.ShowTitleLines(1);
  state_.menuItems = kMenuItems;
  state_.menuSel = 1;
}

// The base directory is the program's directory; the data directory is "\ECHODATA\" below it,
// cut to the 50 bytes of the field.
void Viewer::deriveDataDir() {
  directory_.dosBaseDir(program_path_.view(), state_.pathBuf.bytes(), state_.baseLen);
  // The clamp keeps the length within 0 to 50, so first() stays inside pathBuf and the subtraction
  // for the tail below cannot wrap around as an unsigned value.
  const auto base_length = static_cast<std::size_t>(
      std::clamp<int32_t>(state_.baseLen, 0, static_cast<int32_t>(kPathBytes)));
  FixedText<kPathBytes> data_dir =
      FixedText<kPathBytes>::copyOf(state_.pathBuf.view().first(base_length));
  // Only what still fits is appended: a base of 45 bytes leaves room for 5 of the 10, giving
  // "\ECHO", and a base of 50 bytes leaves room for none.
  const std::size_t tail = std::min(kDataSubdirectory.size(), kPathBytes - base_length);
  std::copy_n(kDataSubdirectory.view().begin(), tail,
              data_dir.bytes().begin() + static_cast<std::ptrdiff_t>(base_length));
  state_.dataDir = data_dir;
}

// One pixel outside the picture, dotted.
void Viewer::drawPictureFrame() {
  graphics_.grColor(graphics::kPaletteWhite);
  graphics_.grLineStyle(kDottedStyle);
  // grBox takes both x values first, then both y values. With the start-up rectangle the frame
  // runs from 140 to 397 across and from 70 to 327 down, so it covers no picture pixel.
  graphics_.grBox(state_.x0 - 1, state_.x1 + 1, state_.y0 - 1, state_.y1 + 1);
}

}  // namespace yomitas::viewer
