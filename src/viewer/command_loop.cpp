// The command loop: the key guide and the four-item menu, then the command chosen, until the
// user confirms the end.
#include <array>
#include <cstdio>

#include "console/key_codes.h"
#include "viewer/viewer.h"

namespace yomitas::viewer {
namespace {

using console::TextView;

constexpr int32_t kGuideRow = 20;
constexpr int32_t kGuideColumn = 61;
// The arrows land in the blanks of the first two brackets of kKeyGuide: with its first "[" in
// column 61, the blanks fall in columns 62 and 66.
constexpr int32_t kFirstArrowColumn = 62;
constexpr int32_t kSecondArrowColumn = 66;
constexpr int32_t kGuideColour = 6;
constexpr int32_t kUpArrow = 0x1E;
constexpr int32_t kDownArrow = 0x1F;
constexpr int32_t kLeftArrow = 0x1D;
constexpr int32_t kRightArrow = 0x1C;
// Rows 3 to 6 are four rows, as many as there are menu items; a change to the item count has to
// change both.
constexpr int32_t kMenuFirstRow = 3;
constexpr int32_t kMenuLastRow = 6;
constexpr int32_t kDialogFirstRow = 15;
constexpr int32_t kDialogLastRow = 17;
constexpr int32_t kTitleColour = 7;
constexpr int32_t kMessageBeepMs = 1500;
constexpr int32_t kHideTitleLines = 0;

inline constexpr FixedText<19> kKeyGuide = "[ ],[ ],[RET],[ESC]";
inline constexpr FixedText<4> kImageExtension = ".IMG";
inline constexpr FixedText<12> kReadError =  // "読込ｴﾗｰ ｺｰﾄﾞ"
    "\x93\xc7\x8d\x9e\xb4\xd7\xb0\x20\xba\xb0\xc4\xde";

}  // namespace

void Viewer::commandLoop() {
  for (;;) {
    // Drawn again on each pass, because endConfirmed leaves left and right arrows in the guide and
    // the read error is written on the same row.
    showKeyGuide(kUpArrow, kDownArrow);
    panels_.uiPanelFrame(kMenuFirstRow, kMenuLastRow, ui::kPanelFramed);
    const std::array<TextView, 4> items = {state_.menuItems[0], state_.menuItems[1],
                                           state_.menuItems[2], state_.menuItems[3]};
    menu_.MenuSelect(kMenuFirstRow, kMenuLastRow, static_cast<int32_t>(items.size()), items,
                     state_.menuSel);
    switch (state_.menuSel) {
      case console::KEY_ESC:
      case 4:
        if (endConfirmed()) {
          return;
        }
        break;
      case 2:
        scales_.NextColourScale();
        break;
      case 3:
        windowCommand();
        break;
      default:  // 1, HELP and anything else
        imageCommand();
        break;
    }
  }
}

void Viewer::showKeyGuide(int32_t left_arrow, int32_t right_arrow) {
  // The text goes first: its blanks would wipe out arrows already placed.
  console_.txtPrint(kGuideRow, kGuideColumn, kKeyGuide, kGuideColour, 0);
  console_.txtPutCode(kGuideRow, kFirstArrowColumn, left_arrow, kGuideColour);
  console_.txtPutCode(kGuideRow, kSecondArrowColumn, right_arrow, kGuideColour);
}

void Viewer::imageCommand() {
  panels_.uiClearPanel();
  chooser_.ChooseFile(state_.dataDir.bytes(), kImageExtension, state_.pathBuf.bytes(),
                      state_.fileName.bytes(), state_.dialogStatus);
  if (state_.dialogStatus != console::KEY_ESC) {
    // The new name is shown before the read starts, so readChosenImage has to put the old title
    // back when the read fails.
    panels_.uiTitle(state_.fileName, kTitleColour, console::kAttrReverse);
    readChosenImage();
  }
  panels_.uiClearPanel();
}

// The picture on screen changes only when the whole image was read: a failed read is reported,
// and the picture, its maximum and its name stay as they were.
void Viewer::readChosenImage() {
  int32_t max_count = 0;
  int32_t status = 0;
  image_file_.ReadImage(state_.pathBuf.view(), image_, max_count, status);
  if (status != 0) {
    reportReadFailure(status);
    // The chosen name has already replaced fileName; shown_name_ changes only after a successful
    // read, so it still names the picture on screen.
    state_.fileName = shown_name_;
    panels_.uiTitle(shown_name_, kTitleColour, console::kAttrReverse);
    state_.menuSel = 1;
    return;
  }
  // Status is 0 here, so the next MenuSelect is entered with 0, where a failed read enters it with
  // 1.
  state_.menuSel = status;
  state_.maxCount = max_count;
  shown_name_ = state_.fileName;
  picture_.ShowMaxCounts(state_.x0, state_.x1, state_.y1, state_.maxCount);
  // Drawn after the maximum line, so the view port is left on the picture rectangle and not on the
  // strip above it. The table is the one windowCommand last built, or the initial one.
  picture_.DrawImage(image_, lut_, state_.x0, state_.x1, state_.y0, state_.y1);
  state_.imageLoaded = 1;
  main_screen_.ShowTitleLines(kHideTitleLines);
}

void Viewer::reportReadFailure(int32_t status) {
  std::array<uint8_t, 20> message{};
  message.fill(0x20);
  std::copy(kReadError.view().begin(), kReadError.view().end(), message.begin());
  std::array<char, 8> code{};
  const int length = std::snprintf(code.data(), code.size(), "=%d", static_cast<int>(status));
  // At most "=" and four digits are kept, so the message takes 12 + 5 = 17 of its 20 bytes; status
  // 13 gives "=13" and 15 bytes. The clamp also turns a negative snprintf result into 0.
  const auto code_length = static_cast<std::size_t>(std::clamp(length, 0, 5));
  std::copy_n(code.begin(), code_length, message.begin() + kReadError.size());
  const TextView shown = TextView(message).first(kReadError.size() + code_length);
  const int32_t column = plot_.textLayout().panelLeft;
  console_.txtPrint(kGuideRow, column, shown, console::kTextRed, 0);
  console_.conBeep(kMessageBeepMs);
  // Exactly as many blanks as were printed, so the rest of the row is untouched.
  const FixedText<20> blanks;
  console_.txtPrint(kGuideRow, column, blanks.view().first(shown.size()), console::kTextWhite, 0);
}

void Viewer::windowCommand() {
  dialog_.run(state_.level, state_.width, state_.dialogStatus);
  if (state_.dialogStatus != console::KEY_ESC) {
    picture_.DrawScale(state_.x0, state_.y0, state_.y1, state_.level, state_.width);
    // Rebuilt even with no image loaded, since readChosenImage draws through lut_ without building
    // it; it must also come before DrawImage, which only looks colours up.
    BuildDisplayLut(state_.level, state_.width, state_.colourCount, lut_);
    if (state_.imageLoaded != 0) {
      picture_.DrawImage(image_, lut_, state_.x0, state_.x1, state_.y0, state_.y1);
    }
  }
  panels_.uiPanelFrame(kDialogFirstRow, kDialogLastRow, ui::kPanelErased);
}

// The guide shows left and right arrows while the end question is asked; false after NO.
bool Viewer::endConfirmed() {
  showKeyGuide(kLeftArrow, kRightArrow);
  prompts_.uiConfirmExit(state_.exitAnswer);
  // Only answer 1 keeps the loop running; any other value ends it.
  return state_.exitAnswer != 1;
}

}  // namespace yomitas::viewer
