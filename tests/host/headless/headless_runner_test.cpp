// The headless runner's idle protocol: what a tap, a held key, a text burst, the mouse, a wait and
// a snapshot do at which idle; that a timed wait only has its clock advanced; and that a used-up
// script switches the machine off.
#include "host/headless/headless_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "host/headless/termination_signals.h"

namespace yomitas::host {
namespace {

namespace scan = platform::scan;
using platform::KeyEntry;

struct Rig {
  explicit Rig(const std::string& script)
      : machine(platform::MachineSettings{}, clock),
        runner(parseKeyScript(script), clock,
               [this](const platform::Machine& m, const std::string& name) {
                 snaps.push_back(name + "@" + std::to_string(m.clock().nowMs()));
               }) {
    machine.setHost(&runner);
  }
  std::vector<KeyEntry> takeAll() {
    std::vector<KeyEntry> keys;
    while (const auto key = machine.keyboard().take())
      keys.push_back(*key);
    return keys;
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  HeadlessRunner runner;
  std::vector<std::string> snaps;
};

TEST(HeadlessRunner, ATapIsReleasedAtTheNextIdleWhichPlaysNothingElse) {
  Rig rig("SHIFT+TAB RETURN");
  auto& keyboard = rig.machine.keyboard();
  rig.machine.idle();
  EXPECT_TRUE(keyboard.held(scan::kShift));
  EXPECT_TRUE(keyboard.held(scan::kTab));
  EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{scan::kTab, 0x09}}));
  rig.machine.idle();
  EXPECT_FALSE(keyboard.held(scan::kShift));
  EXPECT_FALSE(keyboard.held(scan::kTab));
  EXPECT_FALSE(keyboard.waiting()) << "the releasing idle plays no step";
  rig.machine.idle();
  EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{scan::kReturn, 0x0D}}));
  rig.machine.idle();
  EXPECT_FALSE(keyboard.held(scan::kReturn));
  EXPECT_THROW(rig.machine.idle(), platform::PowerOff) << "the script is used up";
}

TEST(HeadlessRunner, ATimedWaitOnlyAdvancesTheClockToItsDeadline) {
  Rig rig("WAIT 40 RETURN");
  bool fired = false;
  rig.clock.advanceMs(7);
  rig.machine.intervalTimer().start(30, [&] { fired = true; });
  rig.machine.idle();
  EXPECT_TRUE(fired);
  EXPECT_EQ(rig.clock.nowMs(), 307);
  EXPECT_EQ(rig.runner.stepsPlayed(), 0u);
  rig.machine.idle();
  EXPECT_EQ(rig.clock.nowMs(), 347) << "WAIT 40";
  rig.machine.idle();
  EXPECT_TRUE(rig.machine.keyboard().waiting());
}

// A SNAP next in the script is taken during a timed wait, with the screen as it stands then; WAITs
// before it move the clock on by their whole length, within the wait or past its end; any other
// step waits for the wait's end.
TEST(HeadlessRunner, ASnapNextInTheScriptIsTakenDuringATimedWait) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> snaps;  // name@clock, in the order taken
    int64_t clock_ms;                // when the script is used up
  };
  const Case cases[] = {
      {"a snap at once", "SNAP a RETURN", {"a@0"}, 300},
      {"a wait within the wait, then a snap", "WAIT 40 SNAP b", {"b@40"}, 300},
      {"waits add up within the wait", "WAIT 40 WAIT 60 SNAP c", {"c@100"}, 300},
      {"a wait goes on past the wait's end", "WAIT 500 SNAP d", {"d@500"}, 500},
      {"a wait ending with the wait sees it ended", "WAIT 300 SNAP g", {"g@300"}, 300},
      {"a wait before a key waits for the end, then counts",
       "WAIT 40 RETURN SNAP e",
       {"e@340"},
       340},
      {"a key first: the snap after it waits too", "RETURN SNAP f", {"f@300"}, 300},
  };
  for (const Case& c : cases) {
    Rig rig(c.script);
    bool fired = false;
    rig.machine.intervalTimer().start(30, [&] { fired = true; });
    EXPECT_THROW(
        for (int idle = 0; idle < 20; ++idle) { rig.machine.idle(); }, platform::PowerOff)
        << c.name;
    EXPECT_TRUE(fired) << c.name;
    EXPECT_EQ(rig.snaps, c.snaps) << c.name;
    EXPECT_EQ(rig.clock.nowMs(), c.clock_ms) << c.name;
  }
}

// The WAITs before a SNAP run through every timed wait that ends within them, and the SNAP is
// taken at their moment, whether or not another wait is going on then.
TEST(HeadlessRunner, WaitsBeforeASnapRunThroughAnyNumberOfTimedWaits) {
  struct Case {
    const char* script;
    std::string snap;
    int fired;  // the waits of 300 ms that had ended at the snap
  };
  const Case cases[] = {
      {"WAIT 700 SNAP a", "a@700", 2},
      {"WAIT 100 WAIT 800 SNAP b", "b@900", 3},
      {"WAIT 1000 SNAP c", "c@1000", 3},
      {"WAIT 3000 SNAP d", "d@3000", 4},
  };
  for (const Case& c : cases) {
    Rig rig(c.script);
    int fired = 0;
    int fired_at_snap = -1;
    // Four waits of 300 ms, one after the other.
    std::function<void()> again = [&] {
      if (++fired < 4) {
        rig.machine.intervalTimer().start(30, again);
      }
    };
    rig.machine.intervalTimer().start(30, again);
    for (int idle = 0; idle < 40 && rig.snaps.empty(); ++idle) {
      rig.machine.idle();
      fired_at_snap = fired;
    }
    EXPECT_EQ(rig.snaps, std::vector<std::string>{c.snap}) << c.script;
    EXPECT_EQ(fired_at_snap, c.fired) << c.script;
  }
}

TEST(HeadlessRunner, TextIsTypedAsOneBurstOfShiftJisBytes) {
  Rig rig("\"漢ｱa\\\"\"");
  rig.machine.idle();
  EXPECT_EQ(rig.takeAll(),
            (std::vector<KeyEntry>{{0, 0x8A}, {0, 0xBF}, {0, 0xB1}, {0x1D, 'a'}, {0x02, '"'}}));
}

TEST(HeadlessRunner, ATextLongerThanTheBufferGoesInAsTheProgramTakesKeys) {
  const std::string text = "ABCDEFGHIJKLMNOPQRST";
  {
    Rig rig("\"" + text + "\"");
    std::string typed;
    try {
      for (;;) {
        const KeyEntry key = rig.machine.readKey();
        typed.push_back(static_cast<char>(key.character));
      }
    } catch (const platform::PowerOff&) {
    }
    EXPECT_EQ(typed, text) << "a program that reads keys gets all of it";
  }
  {
    Rig rig("\"" + text + "\" RETURN");
    rig.machine.idle();
    rig.machine.idle();  // the program took none: the rest is lost, as in a full buffer
    EXPECT_EQ(rig.machine.keyboard().size(), platform::Keyboard::kBufferSize);
    rig.takeAll();
    rig.machine.idle();
    EXPECT_EQ(rig.takeAll(), (std::vector<KeyEntry>{{scan::kReturn, 0x0D}}));
  }
}

TEST(HeadlessRunner, MouseHeldKeysStopAndCopyReachTheMachine) {
  Rig rig("MOUSE BOTH MOUSE MOVE 10 -20 HOLD COPY STOP RELEASE COPY CTRL+C");
  auto& m = rig.machine;
  int breaks = 0;
  int copies = 0;
  m.setVector(0x23, [&] { return static_cast<uint8_t>(++breaks); });
  m.setVector(0x05, [&] { return static_cast<uint8_t>(++copies); });
  m.idle();
  EXPECT_TRUE(m.mouse().leftDown());
  EXPECT_TRUE(m.mouse().rightDown());
  m.idle();
  EXPECT_FALSE(m.mouse().leftDown() || m.mouse().rightDown()) << "released at the next idle";
  m.idle();
  EXPECT_EQ(m.mouse().readState().x, 330);
  EXPECT_EQ(m.mouse().readState().y, 180);
  m.idle();
  EXPECT_TRUE(m.keyboard().held(scan::kCopy));
  EXPECT_EQ(copies, 1);
  m.idle();  // STOP
  EXPECT_EQ(breaks, 1);
  m.idle();  // STOP let go; COPY stays held
  EXPECT_FALSE(m.keyboard().held(scan::kStop));
  EXPECT_TRUE(m.keyboard().held(scan::kCopy));
  m.idle();
  EXPECT_FALSE(m.keyboard().held(scan::kCopy));
  EXPECT_EQ(copies, 1);
  m.idle();
  EXPECT_EQ(breaks, 2) << "CTRL+C is a break, as in the window";
  EXPECT_EQ(m.keyboard().take(), (KeyEntry{0x2B, 0x03}));
}

TEST(HeadlessRunner, SnapWritesAtItsOwnIdle) {
  Rig rig("WAIT 5 SNAP a WAIT 5 SNAP b");
  for (int i = 0; i < 4; ++i)
    rig.machine.idle();
  EXPECT_EQ(rig.snaps, (std::vector<std::string>{"a@5", "b@10"}));
}

}  // namespace
}  // namespace yomitas::host

namespace yomitas::host {
namespace {

TEST(HeadlessRunner, SigtermSwitchesTheMachineOffAtTheNextIdle) {
  platform::VirtualClock clock;
  platform::Machine machine(platform::MachineSettings{}, clock);
  TerminationSignals termination;
  HeadlessRunner runner(
      parseKeyScript("RETURN RETURN RETURN"), clock,
      [](const platform::Machine&, const std::string&) {},
      [&termination] { return termination.requested(); });
  machine.setHost(&runner);
  machine.idle();
  EXPECT_EQ(runner.stepsPlayed(), 1u);
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);  // blocked, so it waits for the runner to take it
  EXPECT_THROW(machine.idle(), platform::PowerOff);
  EXPECT_EQ(runner.stepsPlayed(), 1u) << "nothing more is played after the signal";
  EXPECT_FALSE(termination.requested()) << "the signal is taken once";
}

}  // namespace
}  // namespace yomitas::host
