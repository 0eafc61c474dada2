// The window dialog under keys: one transition table for its three items (which item is marked
// as each key arrives, the values and status it returns, what its two value fields show and how
// the start button looks at the end), and COPY on the button.
#include "viewer/window_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/key_codes.h"
#include "hardcopy/hard_copy.h"
#include "support/screen_rig.h"
#include "ui/field_editor.h"
#include "ui/field_rig.h"
#include "ui/panels.h"

namespace yomitas::viewer {
namespace {

using ui::testing::key;
using ui::testing::KeyGroup;
using ui::testing::typed;
namespace scan = platform::scan;

// Attribute bytes: colour in bits 5..7, bit 0 visible, bit 2 reverse.
constexpr uint16_t kWhite = 0xE1;
constexpr uint16_t kGreenReverse = 0x85;  // colour 4, the pressed button
constexpr uint16_t kReverseBit = 0x04;

struct DialogRig : plot::testing::ScreenRig {
  DialogRig() {
    plot.plInit(4, 1);
    machine.setHost(&host);
    machine.printer().addSink([this](uint8_t) { ++printed; });
  }

  std::string cells(int row, int column, int n) const {
    std::string text;
    for (int k = 0; k < n; ++k) {
      text.push_back(static_cast<char>(charAt(row, column + k) & 0xFF));
    }
    return text;
  }

  // Which item is marked: L, W or B for rows 15, 16 and 17, - for none. A mark that is not
  // exactly columns 63 to 72 of one row, or two marks at once, read as !.
  char markedItem() const {
    char marked = '-';
    for (int row = 15; row <= 17; ++row) {
      int reversed = 0;
      for (int column = 60; column <= 79; ++column) {
        reversed += (attrAt(row, column) & kReverseBit) != 0 ? 1 : 0;
      }
      if (reversed == 0) {
        continue;
      }
      const bool label_only = (attrAt(row, 63) & kReverseBit) != 0 &&
                              (attrAt(row, 72) & kReverseBit) != 0 && reversed == 10;
      marked = label_only && marked == '-' ? "LWB"[row - 15] : '!';
    }
    return marked;
  }

  ui::testing::GroupHost host{clock};
  ui::Panels panels{plot, console, graphics};
  hardcopy::HardCopy hard_copy{machine, console, graphics};
  ui::FieldEditor fields{console, hard_copy};
  WindowDialog dialog{console, panels, fields, hard_copy};
  std::size_t printed = 0;
};

struct DialogCase {
  const char* name;
  int32_t level;
  int32_t width;
  std::vector<KeyGroup> keys;
  std::string marks;  // the item marked as each group of keys arrives
  int32_t level_after;
  int32_t width_after;
  int32_t status;
  std::string shown_level;  // columns 74..77 of rows 15 and 16 at the end
  std::string shown_width;
  uint16_t button;  // the attribute of the button's columns at the end
  std::vector<int64_t> beeps_ms;

  friend void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }
};

const KeyGroup kReturn = key(scan::kReturn);
const KeyGroup kEsc = key(scan::kEsc);
const KeyGroup kUp = key(scan::kUp);
const KeyGroup kDown = key(scan::kDown);
const KeyGroup kHome = key(scan::kHome);

constexpr int32_t kEscCode = console::KEY_ESC;
constexpr int32_t kReturnCode = console::KEY_RETURN;

const std::vector<DialogCase> kDialogCases = {
    {"ReturnsWalkToTheButtonAndPressIt",
     128,
     256,
     {kReturn, kReturn, kReturn},
     "LWB",
     128,
     256,
     kReturnCode,
     " 128",
     " 256",
     kGreenReverse,
     {}},
    {"EscOnTheLevelLeaves", 128, 256, {kEsc}, "L", 128, 256, kEscCode, " 128", " 256", kWhite, {}},
    {"DownOnTheLevelGoesToTheWidth",
     128,
     256,
     {kDown, kEsc},
     "LW",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"TabOnTheLevelGoesToTheWidth",
     128,
     256,
     {key(scan::kTab), kEsc},
     "LW",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"UpOnTheLevelGoesToTheButtonAndEscLeavesThere",
     128,
     256,
     {kUp, kEsc},
     "LB",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"UpOnTheWidthGoesBackToTheLevel",
     128,
     256,
     {kReturn, kUp, kEsc},
     "LWL",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"DownOnTheWidthGoesToTheButton",
     128,
     256,
     {kReturn, kDown, kEsc},
     "LWB",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"EscOnTheWidthLeaves",
     128,
     256,
     {kReturn, kEsc},
     "LW",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"UpOnTheButtonGoesToTheWidth",
     128,
     256,
     {kUp, kUp, kEsc},
     "LBW",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"DownOnTheButtonWrapsToTheLevel",
     128,
     256,
     {kUp, kDown, kEsc},
     "LBL",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"ALetterOnTheButtonLeavesItMarked",
     128,
     256,
     {kUp, typed("x"), kEsc},
     "LBB",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    {"AConfirmedWidthStaysWhenEscLeavesOnTheButton",
     128,
     256,
     {kReturn, kHome, typed("200"), kReturn, kEsc},
     "LWWWB",
     128,
     200,
     kEscCode,
     " 128",
     " 200",
     kWhite,
     {}},
    {"AValueLeftWithUpIsNotStored",
     128,
     256,
     {kHome, typed("77"), kUp, kEsc},
     "LLLB",
     128,
     256,
     kEscCode,
     " 128",
     " 256",
     kWhite,
     {}},
    // Four characters hold four digits, or a minus sign and three.
    {"FourDigitsAndAMinusWithThreeAreTaken",
     128,
     256,
     {kHome, typed("9999"), kReturn, kHome, typed("-999"), kReturn, kReturn},
     "LLLWWWB",
     9999,
     -999,
     kReturnCode,
     "9999",
     "-999",
     kGreenReverse,
     {}},
    {"FourCharacterValuesShowAsTheyAre",
     9999,
     -999,
     {kEsc},
     "L",
     9999,
     -999,
     kEscCode,
     "9999",
     "-999",
     kWhite,
     {}},
    // Values from elsewhere (the batch renderer's options) may not fit: both fields show
    // asterisks, the width's before it is ever edited, and RETURN on them is refused.
    {"ValuesBeyondFourCharactersShowAsterisksAndAreRefused",
     10000,
     -1000,
     {kReturn, kEsc},
     "LL",
     10000,
     -1000,
     kEscCode,
     "****",
     "****",
     kWhite,
     {300}},
};

class DialogTable : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogTable, MovesBetweenItsItemsAndReturnsTheValues) {
  const DialogCase& c = GetParam();
  auto rig = std::make_unique<DialogRig>();
  std::string marks;
  rig->host.look([&](const platform::Machine&) { marks.push_back(rig->markedItem()); }, {});
  rig->host.add(c.keys);
  int32_t level = c.level;
  int32_t width = c.width;
  int32_t status = 0x7777;
  rig->dialog.run(level, width, status);
  EXPECT_EQ(marks, c.marks);
  EXPECT_TRUE(rig->host.finished());
  EXPECT_EQ(level, c.level_after);
  EXPECT_EQ(width, c.width_after);
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(rig->cells(15, 74, 4), c.shown_level);
  EXPECT_EQ(rig->cells(16, 74, 4), c.shown_width);
  for (int column = 63; column <= 72; ++column) {
    EXPECT_EQ(rig->attrAt(17, column), c.button) << "column " << column;
  }
  EXPECT_EQ(rig->attrAt(17, 73), kWhite);
  std::vector<int64_t> beeps;
  for (const auto& beep : rig->machine.buzzer().beeps()) {
    beeps.push_back(beep.ms);
  }
  EXPECT_EQ(beeps, c.beeps_ms);
}

INSTANTIATE_TEST_SUITE_P(WindowDialog, DialogTable, ::testing::ValuesIn(kDialogCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(WindowDialog, LaysOutItsThreeRowsInWhite) {
  auto rig = std::make_unique<DialogRig>();
  rig->host.add({kEsc});
  int32_t level = 128;
  int32_t width = 256;
  int32_t status = 0;
  rig->dialog.run(level, width, status);
  for (const int row : {15, 16}) {
    EXPECT_EQ(rig->cells(row, 73, 1), "[") << row;
    EXPECT_EQ(rig->cells(row, 78, 1), "]") << row;
  }
  for (const int row : {15, 16, 17}) {
    for (int column = 63; column <= 72; ++column) {
      EXPECT_EQ(rig->attrAt(row, column), kWhite) << row << ", " << column;
    }
  }
}

TEST(WindowDialog, CopyOnTheButtonPrintsTheScreenAndTheButtonStaysMarked) {
  auto rig = std::make_unique<DialogRig>();
  std::string marks;
  rig->host.look([&](const platform::Machine&) { marks.push_back(rig->markedItem()); }, {});
  rig->host.add({kUp, ui::testing::copyKey(), kReturn});
  int32_t level = 128;
  int32_t width = 256;
  int32_t status = 0;
  rig->dialog.run(level, width, status);
  EXPECT_EQ(marks, "LBB");
  EXPECT_EQ(rig->printed, 52414u);
  EXPECT_EQ(status, console::KEY_RETURN);
}

}  // namespace
}  // namespace yomitas::viewer
