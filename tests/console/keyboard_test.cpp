// kbGetKey, kbHit and kbFlush against the machine's key buffer and key-state table: the order of
// the sources, the release wait of RETURN, ESC, DEL, COPY and HELP, dropped scan codes, the
// STOP/COPY group, double-byte characters in two calls and the shift state.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "console_rig.h"

namespace yomitas::console {
namespace {

namespace scan = platform::scan;
using testing::ConsoleRig;
using testing::nothing;
using testing::press;
using testing::release;
using testing::Step;
using testing::stuff;

struct Event {
  int32_t kind = -1;
  int32_t shift = -1;
  KeyCode key = -1;
  friend bool operator==(const Event&, const Event&) = default;
};

std::ostream& operator<<(std::ostream& out, const Event& e) {
  return out << "{kind " << e.kind << ", shift " << e.shift << ", key 0x" << std::hex << e.key
             << std::dec << "}";
}

Event next(ConsoleRig& rig) {
  Event e;
  rig.console.kbGetKey(e.kind, e.shift, e.key);
  return e;
}

void applyNow(ConsoleRig& rig, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    rig.host.apply(step, rig.machine);
  }
}

// Keyboard tests run without a mouse, so the mouse cannot add events of its own.
ConsoleRig keyboardOnly() {
  return ConsoleRig(testing::settingsWith(platform::GraphicsVariant::kExtended, false));
}

// One call: keys held or waiting before it, the script during it, the event and what stays.
struct Case {
  std::string name;
  std::vector<Step> before;
  std::vector<Step> during;
  Event event;
  std::size_t left_in_buffer = 0;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    ConsoleRig rig = keyboardOnly();
    applyNow(rig, c.before);
    rig.host.add(c.during);
    EXPECT_EQ(next(rig), c.event) << c.name;
    EXPECT_EQ(rig.machine.keyboard().size(), c.left_in_buffer) << c.name;
    EXPECT_TRUE(rig.host.finished()) << c.name << ": returned before the script's last step";
  }
}

TEST(KbGetKey, OneKeyGivesItsCodeKindAndShift) {
  runCases({
      {"ESC is 1B00h and empties the buffer",
       {stuff(scan::kEsc, 0x1B), stuff(0x1E, 'A')},
       {},
       {0, 0, KEY_ESC}},
      {"RETURN is its scan code x 256", {}, {press(scan::kReturn, 0x0D)}, {0, 0, KEY_RETURN}},
      {"a control character flushes what was typed ahead",
       {stuff(scan::kBs, 0x08), stuff(0x1E, 'A')},
       {},
       {0, 0, KEY_BS}},
      {"a letter keeps what was typed ahead",
       {stuff(0x1E, 'A'), stuff(0x30, 'B'), stuff(0x2E, 'C')},
       {},
       {1, 0, 'A'},
       2},
      {"half-width katakana is a one-byte character", {stuff(0x00, 0xB1)}, {}, {1, 0, 0xB1}},
      {"scan 50h still arrives", {}, {press(0x50, 0x00)}, {0, 0, 0x5000}},
      {"a function key is swallowed and the wait goes on",
       {},
       {press(scan::kF1, 0x00), release(scan::kF1), nothing(), press(scan::kDown, 0x00)},
       {0, 0, KEY_DOWN}},
      {"a dropped key takes what was typed behind it",
       {stuff(scan::kNfer, 0x00), stuff(0x1E, 'A')},
       {nothing(), press(scan::kTab, 0x09)},
       {0, 0, KEY_TAB}},
      {"SHIFT and CTRL together give shift 1",
       {press(scan::kShift), press(scan::kCtrl)},
       {stuff(0x1E, 'A')},
       {1, 1, 'A'}},
      {"CTRL alone gives shift 2",
       {press(scan::kCtrl)},
       {press(scan::kLeft, 0x00)},
       {0, 2, KEY_LEFT}},
      {"SHIFT alone gives shift 1",
       {},
       {press(scan::kShift), press(scan::kUp, 0x00)},
       {0, 1, KEY_UP}},
  });
}

TEST(KbGetKey, StopAndCopyCountOnlyAloneAndOnlyWithNoKeyWaiting) {
  runCases({
      {"COPY alone", {}, {press(scan::kCopy)}, {0, 0, KEY_COPY}},
      {"STOP alone, with the shift state",
       {press(scan::kCtrl)},
       {press(scan::kStop)},
       {0, 2, KEY_STOP}},
      {"STOP and COPY together give nothing",
       {press(scan::kStop), press(scan::kCopy)},
       {nothing(), stuff(0x1E, 'q')},
       {1, 0, 'q'}},
      {"COPY with f2 (same group) gives nothing",
       {press(scan::kCopy), press(0x63)},
       {nothing(), stuff(0x1E, 'q')},
       {1, 0, 'q'}},
      {"a waiting key comes first", {press(scan::kCopy), stuff(0x1E, 'q')}, {}, {1, 0, 'q'}},
  });
}

TEST(KbGetKey, HeldReturnGivesOneEventUntilItIsReleased) {
  ConsoleRig rig = keyboardOnly();
  rig.host.add({press(scan::kReturn, 0x0D)});
  EXPECT_EQ(next(rig), (Event{0, 0, KEY_RETURN}));
  // The keyboard repeats the held key; the release wait swallows the repeats, and only a new
  // event after the release ends the second call.
  rig.host.add({stuff(scan::kReturn, 0x0D), nothing(), stuff(scan::kReturn, 0x0D),
                release(scan::kReturn), nothing(), stuff(0x1E, 'a')});
  EXPECT_EQ(next(rig), (Event{1, 0, 'a'}));
  EXPECT_TRUE(rig.host.finished());
}

TEST(KbGetKey, ReleaseWaitCoversEscDelCopyAndHelpButNotArrowsOrStop) {
  struct HeldCase {
    std::string name;
    uint8_t scan;
    uint8_t character;
    KeyCode key;
    bool waits;  // the second call waits for the release before taking the next key
  };
  const std::vector<HeldCase> cases = {
      {"ESC (scan 00h)", scan::kEsc, 0x1B, KEY_ESC, true},
      {"DEL", scan::kDel, 0x00, KEY_DEL, true},
      {"HELP", scan::kHelp, 0x00, KEY_HELP, true},
      {"COPY", scan::kCopy, 0x00, KEY_COPY, true},
      {"an arrow repeats", scan::kUp, 0x00, KEY_UP, false},
      {"BS repeats", scan::kBs, 0x08, KEY_BS, false},
      {"STOP returns every time", scan::kStop, 0x00, KEY_STOP, false},
  };
  for (const HeldCase& c : cases) {
    ConsoleRig rig = keyboardOnly();
    rig.host.add({press(c.scan, c.character)});
    EXPECT_EQ(next(rig).key, c.key) << c.name;
    // Still held; the keyboard queues a repeat of a buffered key (never of STOP or COPY).
    if (c.scan != scan::kStop && c.scan != scan::kCopy) {
      rig.machine.keyboard().repeat(c.scan, c.character);
    }
    const uint64_t idles = rig.machine.idleCount();
    const bool stop = c.scan == scan::kStop;
    if (stop) {
      rig.host.add({nothing()});  // still held across the one idle the call lets pass
    } else {
      rig.host.add({release(c.scan), stuff(0x1E, 'z')});
    }
    const Event second = next(rig);
    if (c.waits) {
      EXPECT_EQ(second, (Event{1, 0, 'z'})) << c.name;
      EXPECT_TRUE(rig.host.finished()) << c.name;
    } else {
      EXPECT_EQ(second.key, c.key) << c.name;
      EXPECT_EQ(rig.machine.idleCount(), idles + (stop ? 1 : 0))
          << c.name << ": returned without waiting for a key";
    }
  }
}

TEST(KbGetKey, RepeatedStopLetsTheMachineIdleSoTheKeyCanBeReleased) {
  // A caller that ignores STOP asks again at once; the key must be able to go up meanwhile.
  ConsoleRig rig = keyboardOnly();
  rig.host.add({press(scan::kStop)});
  EXPECT_EQ(next(rig).key, KEY_STOP);
  rig.host.add({release(scan::kStop), stuff(0x1E, 'z')});
  EXPECT_EQ(next(rig), (Event{1, 0, 'z'}));
  EXPECT_TRUE(rig.host.finished());
}

TEST(KbGetKey, DoubleByteCharacterArrivesAsLeadThenTrailWithNothingBetween) {
  ConsoleRig rig;  // with a mouse, to show that no poll or key mode runs for the trail byte
  applyNow(rig, {press(scan::kShift), stuff(0x00, 0x82), stuff(0x00, 0xA0)});
  EXPECT_EQ(next(rig), (Event{2, 0, 0x82}));
  EXPECT_EQ(rig.machine.keyboard().size(), 1u);  // the trail byte stays waiting
  auto& mouse = rig.machine.mouse();
  mouse.setPosition(5, 5);
  mouse.setButtons(true, false);  // a poll would wait for this button's release
  const uint64_t idles = rig.machine.idleCount();
  EXPECT_EQ(next(rig), (Event{3, 0, 0xA0}));
  EXPECT_EQ(rig.machine.idleCount(), idles);
  EXPECT_EQ(mouse.readState().x, 5);  // not put home: no key mode
  EXPECT_FALSE(rig.console.inputState().trail_pending);
}

TEST(KbGetKey, TrailByteIsWhateverKeyComesNext) {
  ConsoleRig rig = keyboardOnly();
  applyNow(rig, {stuff(0x00, 0xE0)});
  EXPECT_EQ(next(rig), (Event{2, 0, 0xE0}));
  rig.host.add({nothing(), press(scan::kReturn, 0x0D)});
  EXPECT_EQ(next(rig), (Event{3, 0, 0x0D}));
  EXPECT_TRUE(rig.host.finished());
  // RETURN went out as a trail byte, so the next call has no release wait for it.
  EXPECT_EQ(rig.console.inputState().last_key, 0x0D);
}

TEST(KbHit, WritesOnlyTheLowByteAndTakesNothing) {
  ConsoleRig rig = keyboardOnly();
  int32_t state = 0x12345601;
  rig.console.kbHit(state);
  EXPECT_EQ(state, 0x12345600);
  rig.machine.keyboard().stuff({0x1E, 'A'});
  state = -1;  // FFFFFFFFh
  rig.console.kbHit(state);
  EXPECT_EQ(static_cast<uint32_t>(state), 0xFFFFFF01u);
  EXPECT_EQ(rig.machine.keyboard().size(), 1u);
  rig.console.kbFlush();
  EXPECT_EQ(rig.machine.keyboard().size(), 0u);
}

TEST(KbFlush, EndsAPendingDoubleByteCharacterSoTheNextKeyIsNotTakenForItsTrail) {
  // A caller that ignores a lead byte and flushes (the menu does) throws the trail byte away.
  ConsoleRig rig = keyboardOnly();
  applyNow(rig, {stuff(0x00, 0x83), stuff(0x00, 0x59)});
  EXPECT_EQ(next(rig), (Event{2, 0, 0x83}));
  rig.console.kbFlush();
  EXPECT_EQ(rig.machine.keyboard().size(), 0u);
  EXPECT_FALSE(rig.console.inputState().trail_pending);
  rig.host.add({nothing(), press(scan::kReturn, 0x0D)});
  EXPECT_EQ(next(rig), (Event{0, 0, KEY_RETURN}));
  EXPECT_TRUE(rig.host.finished());
}

}  // namespace
}  // namespace yomitas::console
