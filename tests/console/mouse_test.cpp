// The mouse as a key source during kbGetKey: clicks count once the button is up (the left one
// wins), a vertical move of 12 pixels from home is an arrow, each wait starts at home in key
// mode, and after every event the mouse is back in graphics mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_rig.h"

namespace yomitas::console {
namespace {

using testing::buttons;
using testing::ConsoleRig;
using testing::move;
using testing::nothing;
using testing::Step;
using testing::stuff;

TEST(MouseKeySource, ClicksAndMovesGiveKeysOnlyAsTheRulesSay) {
  struct Case {
    std::string name;
    std::vector<Step> during;
    KeyCode key;
    std::size_t steps_taken;  // how far the script had to run before the event
  };
  const std::vector<Case> cases = {
      {"left click only after release",
       {buttons(true, false), nothing(), nothing(), buttons(false, false), nothing()},
       KEY_RETURN,
       4},
      {"right click is ESC after release",
       {buttons(false, true), buttons(false, false)},
       KEY_ESC,
       2},
      {"both buttons: RETURN once the left one is up",
       {buttons(true, true), buttons(false, true), buttons(false, false)},
       KEY_RETURN,
       2},
      {"11 pixels down give nothing", {move(0, 11), nothing(), stuff(0x1E, 'k')}, 'k', 3},
      {"12 pixels down are the down arrow", {move(0, 12), nothing()}, KEY_DOWN, 1},
      {"12 pixels up are the up arrow", {move(0, -12)}, KEY_UP, 1},
      {"11 pixels up give nothing", {move(0, -11), stuff(0x1E, 'k')}, 'k', 2},
      {"sideways is never looked at", {move(300, 0), move(-600, 0), stuff(0x1E, 'k')}, 'k', 3},
      {"steps that add up count from home", {move(0, 6), nothing(), move(0, 6)}, KEY_DOWN, 3},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.host.add(c.during);
    int32_t kind = -1;
    int32_t shift = -1;
    KeyCode key = -1;
    rig.console.kbGetKey(kind, shift, key);
    EXPECT_EQ(key, c.key) << c.name;
    EXPECT_EQ(kind, key == 'k' ? 1 : 0) << c.name;
    EXPECT_EQ(rig.host.stepsTaken(), c.steps_taken) << c.name;
    EXPECT_EQ(rig.console.mouseState().present, 1) << c.name;
  }
}

TEST(MouseKeySource, EachWaitStartsAtHomeSoOneMoveGivesOneEvent) {
  ConsoleRig rig;
  rig.host.add({move(0, 100)});
  int32_t kind = 0;
  int32_t shift = 0;
  KeyCode key = 0;
  rig.console.kbGetKey(kind, shift, key);
  EXPECT_EQ(key, KEY_DOWN);
  EXPECT_EQ(rig.console.mouseState().last_y, 300);
  // The mouse stays where it went; the next wait puts it home again before looking.
  EXPECT_EQ(rig.machine.mouse().readState().y, 300);
  rig.host.add({nothing(), stuff(0x1E, 'k')});
  rig.console.kbGetKey(kind, shift, key);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(rig.console.mouseState().last_y, 200);
}

TEST(MouseKeySource, KeyModeDuringTheWaitGraphicsModeAfterEveryEvent) {
  ConsoleRig rig;
  auto& mouse = rig.machine.mouse();
  rig.host.add({nothing(), buttons(false, true), buttons(false, false)});
  int32_t kind = 0;
  int32_t shift = 0;
  KeyCode key = 0;
  rig.console.kbGetKey(kind, shift, key);
  EXPECT_EQ(key, KEY_ESC);
  EXPECT_EQ(mouse.ratioX(), 8);
  EXPECT_EQ(mouse.ratioY(), 8);
  EXPECT_EQ(mouse.minX(), 0);
  EXPECT_EQ(mouse.maxX(), 639);
  EXPECT_EQ(mouse.minY(), 0);
  EXPECT_EQ(mouse.maxY(), 399);
  // During a wait the ratio is 12 x 12 and the mouse is at home.
  mouse.setPosition(0, 0);
  rig.host.add({nothing()});
  EXPECT_THROW(rig.console.kbGetKey(kind, shift, key), platform::PowerOff);
  EXPECT_EQ(mouse.ratioX(), 12);
  EXPECT_EQ(mouse.ratioY(), 12);
  EXPECT_EQ(mouse.readState().x, 320);
  EXPECT_EQ(mouse.readState().y, 200);
}

TEST(MouseKeySource, WithoutADriverTheKeyboardAloneDrivesAndEveryWaitTriesAgain) {
  struct Case {
    std::string name;
    bool installed;
    uint32_t resets_per_wait;
  };
  const Case cases[] = {{"no driver: a reset at every wait", false, 1},
                        {"a driver found at the start: no more resets", true, 0}};
  for (const Case& c : cases) {
    ConsoleRig rig(testing::settingsWith(platform::GraphicsVariant::kExtended, c.installed));
    rig.console.conStart(20);
    const auto& mouse = rig.machine.mouse();
    ASSERT_EQ(mouse.resetCalls(), 1u) << c.name << ": conStart's reset";
    int32_t kind = 0;
    int32_t shift = 0;
    KeyCode key = 0;
    for (uint32_t wait = 1; wait <= 2; ++wait) {
      rig.host.add({nothing(), stuff(0x1E, 'k')});
      rig.console.kbGetKey(kind, shift, key);
      EXPECT_EQ(key, 'k') << c.name;
      // Once per wait, not once per pass of its loop.
      EXPECT_EQ(mouse.resetCalls(), 1 + wait * c.resets_per_wait) << c.name << ", wait " << wait;
    }
    EXPECT_EQ(rig.console.mouseState().present, c.installed ? 1 : 0) << c.name;
  }
  // Without a driver, clicks and moves give nothing.
  ConsoleRig rig(testing::settingsWith(platform::GraphicsVariant::kExtended, false));
  rig.host.add({buttons(true, false), move(0, 50), buttons(false, false), stuff(0x1E, 'k')});
  int32_t kind = 0;
  int32_t shift = 0;
  KeyCode key = 0;
  rig.console.kbGetKey(kind, shift, key);
  EXPECT_EQ(key, 'k');
  EXPECT_EQ(rig.console.mouseState().present, 0);
}

}  // namespace
}  // namespace yomitas::console
