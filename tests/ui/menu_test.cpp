// MenuSelect on the package's screen, driven through the key buffer: one transition table of
// start item, keys, result and the look of every item row, then the rules that span calls (the
// remembered item of HELP), COPY, and what the menu leaves on the screen and in the console.
#include "ui/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "keyed_screen_rig.h"

namespace yomitas::ui {
namespace {

using console::KEY_ESC;
using console::KEY_HELP;
using console::TextView;
using testing::keyChar;
using testing::KeyedScreenRig;
using testing::keyEsc;
using testing::keyReturn;
using testing::keys;
using testing::keyScan;
using testing::Step;
using testing::withModifier;
namespace scan = platform::scan;

constexpr int32_t kFirstRow = 3;
constexpr int kPanelLeft = 63;
constexpr int kPanelRight = 79;

// Ten items of 18 bytes, one more than the panel's 17 columns: the last byte "X" is never shown.
std::vector<std::string> itemTexts() {
  std::vector<std::string> texts;
  for (int k = 1; k <= 10; ++k) {
    texts.push_back(" ITEM " + std::string(1, static_cast<char>('A' + k - 1)) + "          X");
  }
  return texts;
}

struct MenuRig : KeyedScreenRig {
  MenuRig() {
    for (const std::string& text : texts) {
      views.emplace_back(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    // Column 80 beside the panel, to show that neither the items nor the bar reach it.
    for (int row = 1; row <= 20; ++row) {
      machine.textVram().setCharWord((row - 1) * 80 + 79, '#');
    }
  }
  void select(int32_t n, int32_t& sel) {
    const int32_t count = n < 0 ? -n : n;
    menu.MenuSelect(kFirstRow, kFirstRow + count - 1, n, views, sel);
  }
  // One letter per item row: p plain in the panel colour, b the bar (reverse, colour 7),
  // c chosen (reverse, panel colour); each letter holds for the bar's 17 columns.
  std::string looks(int32_t count) const {
    std::string result;
    for (int row = kFirstRow; row < kFirstRow + count; ++row) {
      const auto attributes = rowAttributes(row, kPanelLeft, kPanelRight);
      const uint16_t first = attributes.front();
      const bool same = std::all_of(attributes.begin(), attributes.end(),
                                    [first](uint16_t a) { return a == first; });
      result.push_back(!same                             ? '?'
                       : first == testing::kGreen        ? 'p'
                       : first == testing::kWhiteReverse ? 'b'
                       : first == testing::kGreenReverse ? 'c'
                                                         : '?');
    }
    return result;
  }

  const std::vector<std::string> texts = itemTexts();
  std::vector<TextView> views;
  Menu menu{plot, console, hard_copy};
};

std::vector<Step> shifted(const Step& key) {
  return withModifier(scan::kShift, key);
}
std::vector<Step> controlled(const Step& key) {
  return withModifier(scan::kCtrl, key);
}

const Step kUp = keyScan(scan::kUp);
const Step kDown = keyScan(scan::kDown);
const Step kHelpKey = keyScan(scan::kHelp);

TEST(MenuSelect, TransitionTable) {
  struct Case {
    std::string name;
    int32_t n;
    int32_t sel_in;
    std::vector<Step> typed_ahead;  // waiting in the buffer when the menu starts
    std::vector<Step> keys;         // one at each wait
    int32_t sel_out;
    std::string looks;
  };
  const std::vector<Case> cases = {
      {"RETURN picks the start item", 4, 2, {}, {keyReturn()}, 2, "pcpp"},
      {"DOWN moves the bar", 4, 1, {}, {kDown, keyReturn()}, 2, "pcpp"},
      {"UP on the first item wraps to the last", 4, 1, {}, {kUp, keyReturn()}, 4, "pppc"},
      {"DOWN on the last item wraps to the first", 4, 4, {}, {kDown, keyReturn()}, 1, "cppp"},
      {"start item 0 means item 1", 4, 0, {}, {keyReturn()}, 1, "cppp"},
      {"start item 5 of 4 means item 1", 4, 5, {}, {keyReturn()}, 1, "cppp"},
      {"start KEY_ESC means item 1", 4, KEY_ESC, {}, {keyReturn()}, 1, "cppp"},
      {"ESC cancels and leaves the bar plain", 4, 3, {}, {keyEsc()}, KEY_ESC, "pppp"},
      {"HELP leaves with the bar still marked", 4, 3, {}, {kHelpKey}, KEY_HELP, "ppbp"},
      {"digits do nothing for a positive n", 4, 1, {}, {keyChar('3'), keyReturn()}, 1, "cppp"},
      {"a digit picks at once for a negative n", -4, 1, {}, {keyChar('3')}, 3, "ppcp"},
      {"a digit unmarks the old bar row", -4, 2, {}, {keyChar('4')}, 4, "pppc"},
      {"a digit beyond the items does nothing", -4, 1, {}, {keyChar('5'), keyReturn()}, 1, "cppp"},
      {"0 means 10, beyond four items", -4, 1, {}, {keyChar('0'), keyReturn()}, 1, "cppp"},
      {"0 picks item 10 of 10", -10, 1, {}, {keyChar('0')}, 10, "pppppppppc"},
      {"SHIFT+DOWN does nothing", 4, 1, {}, keys({shifted(kDown), {keyReturn()}}), 1, "cppp"},
      {"CTRL+UP does nothing", 4, 1, {}, keys({controlled(kUp), {keyReturn()}}), 1, "cppp"},
      {"SHIFT+RETURN does not pick",
       4,
       2,
       {},
       keys({shifted(keyReturn()), {kUp, keyReturn()}}),
       1,
       "cppp"},
      {"a letter is ignored and what was typed behind it is flushed",
       4,
       1,
       {keyChar('A'), kDown},
       {keyReturn()},
       1,
       "cppp"},
      {"an ignored digit flushes too", 4, 1, {keyChar('2'), kDown}, {keyReturn()}, 1, "cppp"},
      // 83h 59h: without the flush ending the character, RETURN would come back as its trail.
      {"a double-byte character is ignored whole and the next key counts",
       4,
       1,
       {keyChar(0x83), keyChar(0x59)},
       {keyReturn()},
       1,
       "cppp"},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<MenuRig>();
    rig->typeAhead(c.typed_ahead);
    rig->host.add(c.keys);
    int32_t sel = c.sel_in;
    try {
      rig->select(c.n, sel);
    } catch (const platform::PowerOff&) {
      ADD_FAILURE() << c.name << ": still waiting when the keys ran out";
      continue;
    }
    EXPECT_EQ(sel, c.sel_out) << c.name;
    const int32_t count = c.n < 0 ? -c.n : c.n;
    EXPECT_EQ(rig->looks(count), c.looks) << c.name;
    EXPECT_TRUE(rig->host.finished()) << c.name << ": returned before its last key";
  }
}

TEST(MenuSelect, HelpRemembersTheBarsItemForTheNextCallThatAsksForIt) {
  MenuRig rig;
  rig.host.add({kDown, kDown, kHelpKey});
  int32_t sel = 1;
  rig.select(4, sel);
  EXPECT_EQ(sel, KEY_HELP);

  // A call that leaves with RETURN does not change what HELP remembered.
  rig.host.add({keyReturn()});
  sel = 1;
  rig.select(4, sel);
  EXPECT_EQ(sel, 1);

  rig.host.add({keyReturn()});
  sel = KEY_HELP;
  rig.select(4, sel);
  EXPECT_EQ(sel, 3);
  EXPECT_EQ(rig.looks(4), "ppcp");

  // Nothing remembered yet: item 1.
  MenuRig fresh;
  fresh.host.add({keyReturn()});
  sel = KEY_HELP;
  fresh.select(4, sel);
  EXPECT_EQ(sel, 1);
}

TEST(MenuSelect, CopyPrintsTheScreenAndKeepsTheBarAndTheMenuGoingOn) {
  MenuRig rig;
  rig.host.add(keys({{kDown}, testing::keyCopy(), {keyReturn()}}));
  int32_t sel = 1;
  rig.select(4, sel);
  EXPECT_EQ(sel, 2);
  EXPECT_EQ(rig.looks(4), "pcpp");
  EXPECT_FALSE(rig.printed.empty());
  ASSERT_EQ(rig.machine.buzzer().beeps().size(), 1u);
  EXPECT_EQ(rig.machine.buzzer().beeps()[0].ms, 500);
  EXPECT_TRUE(rig.host.finished());
}

TEST(MenuSelect, ItemsAreCutToThePanelAndTheConsoleIsLeftAsItWas) {
  MenuRig rig;
  rig.console.txtSetWindow(2, 18, 1, 62);
  rig.console.txtSetColor(5, 4);
  rig.host.add({keyReturn()});
  int32_t sel = 1;
  rig.select(4, sel);
  for (int k = 0; k < 4; ++k) {
    const int row = kFirstRow + k;
    EXPECT_EQ(rig.rowText(row, kPanelLeft, kPanelRight), rig.texts[k].substr(0, 17)) << row;
    EXPECT_EQ(rig.rowText(row, 80, 80), "#") << row;
    EXPECT_EQ(rig.attrAt(row, 80), testing::kWhite) << row;
  }
  int32_t top = 0, bottom = 0, left = 0, right = 0;
  rig.console.txtGetWindow(top, bottom, left, right);
  EXPECT_EQ((std::vector<int32_t>{top, bottom, left, right}), (std::vector<int32_t>{2, 18, 1, 62}));
  int32_t colour = 0, bits = 0;
  rig.console.txtGetColor(colour, bits);
  EXPECT_EQ(colour, 5);
  EXPECT_EQ(bits, 4);
  EXPECT_FALSE(rig.machine.textVram().cursorVisible());
}

}  // namespace
}  // namespace yomitas::ui
