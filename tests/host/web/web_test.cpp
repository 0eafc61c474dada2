// The page's parts that need no browser: the browser's key codes as the key map's HID usages, and
// the #keys= script played on the page's clock the way the headless runner plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "host/headless/key_script.h"
#include "host/keys/physical_keys.h"
#include "host/web/browser_keys.h"
#include "host/web/script_player.h"
#include "platform/machine.h"

namespace yomitas::host {
namespace {

// The code the UI Events standard gives each key the key map names.
constexpr std::pair<std::string_view, HidUsage> kMappedCodes[] = {
    {"Enter", kHidReturn},
    {"NumpadEnter", kHidKeypadEnter},
    {"Escape", kHidEscape},
    {"Backspace", kHidBackspace},
    {"Tab", kHidTab},
    {"ArrowUp", kHidUp},
    {"ArrowLeft", kHidLeft},
    {"ArrowRight", kHidRight},
    {"ArrowDown", kHidDown},
    {"Insert", kHidInsert},
    {"Delete", kHidDelete},
    {"Home", kHidHome},
    {"End", kHidEnd},
    {"PageDown", kHidPageDown},
    {"PageUp", kHidPageUp},
    {"Pause", kHidPause},
    {"PrintScreen", kHidPrintScreen},
    {"F12", kHidF12},
    {"F1", kHidF1},
    {"F2", kHidF2},
    {"F3", kHidF3},
    {"F4", kHidF4},
    {"F5", kHidF5},
    {"F6", kHidF6},
    {"F7", kHidF7},
    {"F8", kHidF8},
    {"F9", kHidF9},
    {"F10", kHidF10},
    {"Convert", kHidInternational4},
    {"NonConvert", kHidInternational5},
    {"ShiftLeft", kHidLeftShift},
    {"ShiftRight", kHidRightShift},
    {"ControlLeft", kHidLeftCtrl},
    {"ControlRight", kHidRightCtrl},
};

// Checks both directions: each row's code must give its usage, and each key in kPhysicalKeys must
// have a row. A key added to the key map without a code here fails the second loop by name.
TEST(BrowserKeysTest, EveryKeyOfTheKeyMapHasItsCode) {
  for (const auto& [code, usage] : kMappedCodes) {
    EXPECT_EQ(hidUsageOfCode(code), std::optional<HidUsage>(usage)) << code;
  }
  for (const PhysicalKey& key : kPhysicalKeys) {
    const bool reached = std::any_of(std::begin(kMappedCodes), std::end(kMappedCodes),
                                     [&key](const auto& row) { return row.second == key.usage; });
    EXPECT_TRUE(reached) << key.name << " has no code in the page";
  }
}

TEST(BrowserKeysTest, CharacterKeysHaveUsagesOfTheirOwnAndUnknownCodesNone) {
  // HID usages run from 04h for A; the digits put 1 to 9 at 1Eh to 26h and 0 after them, hence
  // 27h.
  EXPECT_EQ(hidUsageOfCode("KeyA"), std::optional<HidUsage>(0x04));
  EXPECT_EQ(hidUsageOfCode("Digit0"), std::optional<HidUsage>(0x27));
  EXPECT_EQ(hidUsageOfCode("IntlYen"), std::optional<HidUsage>(0x89));
  EXPECT_EQ(hidUsageOfCode("IntlRo"), std::optional<HidUsage>(0x87));
  EXPECT_EQ(hidUsageOfCode(""), std::nullopt);
  // Codes match by exact case: "KeyA" is known, "keya" is not.
  EXPECT_EQ(hidUsageOfCode("keya"), std::nullopt);
  EXPECT_EQ(hidUsageOfCode("MediaPlayPause"), std::nullopt);
}

class ScriptPlayerTest : public ::testing::Test {
 protected:
  // Must stay declared before machine_, which is constructed with it and reads the time from it.
  // Each test gets a fresh pair, so deadlines count from an unadvanced clock.
  platform::VirtualClock clock_;
  platform::Machine machine_{platform::MachineSettings{}, clock_};
};

// One call of play takes at most one step and returns whether it took one. Here the steps are
// RETURN down, RETURN up, the wait begun, DOWN down and DOWN up; a call before the deadline
// returns false and changes nothing.
TEST_F(ScriptPlayerTest, TapsAreLetGoAtTheNextIdleAndAWaitHoldsTheNextStep) {
  ScriptPlayer player(parseKeyScript("RETURN WAIT 100 DOWN"));
  EXPECT_TRUE(player.play(machine_));
  EXPECT_TRUE(machine_.keyboard().held(platform::scan::kReturn));
  EXPECT_TRUE(player.play(machine_));
  EXPECT_FALSE(machine_.keyboard().held(platform::scan::kReturn));
  EXPECT_TRUE(player.play(machine_));  // the WAIT
  EXPECT_EQ(player.wakeAtMs(), std::optional<int64_t>(100));
  // Tests both sides of the deadline: at 99 ms the step is still held back, at exactly 100 ms it
  // plays.
  clock_.advanceMs(99);
  EXPECT_FALSE(player.play(machine_));
  clock_.advanceMs(1);
  EXPECT_TRUE(player.play(machine_));
  EXPECT_TRUE(machine_.keyboard().held(platform::scan::kDown));
  // The last key is pressed but not yet let go, so the script is unfinished until one more call
  // releases it.
  EXPECT_FALSE(player.done());
  EXPECT_TRUE(player.play(machine_));
  EXPECT_TRUE(player.done());
  EXPECT_FALSE(player.play(machine_));  // the page stays live: nothing more, no power-off
}

TEST_F(ScriptPlayerTest, NothingIsPlayedDuringATimedWait) {
  ScriptPlayer player(parseKeyScript("ESC"));
  // The player learns of the wait only through the machine passed to play. The empty callback will
  // do, since only the running timer matters.
  machine_.intervalTimer().start(150, [] {});
  EXPECT_FALSE(player.play(machine_));
  EXPECT_FALSE(machine_.keyboard().held(platform::scan::kEsc));
  clock_.advanceMs(1500);
  machine_.idle();  // the timer's deadline passes and its wait ends
  // The refused call did not use up the step: ESC is still next and goes down now.
  EXPECT_TRUE(player.play(machine_));
  EXPECT_TRUE(machine_.keyboard().held(platform::scan::kEsc));
}

}  // namespace
}  // namespace yomitas::host
