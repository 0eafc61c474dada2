// conBeep on the virtual clock (a click under 20 ms, whole 10 ms units above, the interrupt
// mask held at FEh for the wait and restored), prnInit's bytes, and the printer text of
// txtWrite byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_rig.h"

namespace yomitas::console {
namespace {

using testing::bytesOf;
using testing::ConsoleRig;
using testing::timer;

TEST(ConBeep, SoundsWholeTenMillisecondUnitsOnTheMachineClock) {
  struct Case {
    std::string name;
    int32_t ms;
    int64_t sounded_ms;
    std::size_t idles;
  };
  // From 20 ms up, the expected time is ms rounded down to a multiple of 10, so 305 gives 300.
  // Below 20 nothing is waited, even for 19, which holds one whole unit. idles is the number of
  // host steps used: none for a click, one for a wait.
  const std::vector<Case> cases = {
      {"19 ms is only a click", 19, 0, 0}, {"negative is a click", -300, 0, 0},
      {"20 ms waits 20 ms", 20, 20, 1},    {"305 ms waits 300 ms", 305, 300, 1},
      {"1500 ms", 1500, 1500, 1},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    // Starting at 1000 rather than 0 shows that the beep is recorded with the machine's own time.
    rig.clock.advanceMs(1000);
    // The mask differs from the FEh expected during the wait, so the check after the beep can tell
    // a restored mask from one left over.
    rig.machine.out8(0x02, 0x3C);
    rig.host.add({timer()});
    rig.console.conBeep(c.ms);
    // This has to be an ASSERT, because the next check indexes the first record.
    ASSERT_EQ(rig.machine.buzzer().beeps().size(), 1u) << c.name;
    EXPECT_EQ(rig.machine.buzzer().beeps()[0], (platform::BeepRecord{1000, c.sounded_ms}))
        << c.name;
    EXPECT_FALSE(rig.machine.buzzer().sounding()) << c.name;
    EXPECT_EQ(rig.clock.nowMs(), 1000 + c.sounded_ms) << c.name;
    EXPECT_EQ(rig.host.stepsTaken(), c.idles) << c.name;
    EXPECT_EQ(rig.machine.interruptMask(), 0x3C) << c.name;
    for (const uint8_t mask : rig.host.masksSeen()) {
      EXPECT_EQ(mask, 0xFE) << c.name << ": only the timer interrupt during the wait";
    }
  }
}

// The two passes that leave the clock still must not end the wait; if conBeep counted passes
// instead of reading the clock, it would stop before the third step and the script would not be
// finished.
TEST(ConBeep, WaitsThroughIdlePassesUntilTheTimerHasRunOut) {
  ConsoleRig rig;
  // Two passes in which no time passes, then the clock reaches the deadline.
  rig.host.add({testing::nothing(), testing::nothing(), timer()});
  rig.console.conBeep(300);
  EXPECT_TRUE(rig.host.finished());
  EXPECT_EQ(rig.machine.buzzer().beeps().at(0).ms, 300);
}

TEST(PrnInit, InitialisesThenSendsTheSequenceOfKindZero) {
  ConsoleRig rig;
  rig.console.prnInit(0);
  EXPECT_EQ(rig.machine.printer().initialisations(), 1u);
  EXPECT_EQ(rig.printed, (std::vector<uint8_t>{0x1B, 0x63, 0x31, 0x1C, 0x42}));
  // The rig collects printed bytes across calls, so they are cleared here to let the last check
  // see only what the second call sends.
  rig.printed.clear();
  // The printer is still initialised for this kind, so the count rises to 2 although no bytes
  // follow.
  rig.console.prnInit(1);  // no other kind has a sequence
  EXPECT_EQ(rig.machine.printer().initialisations(), 2u);
  EXPECT_TRUE(rig.printed.empty());
}

TEST(PrinterText, SendsTheTextConvertedAndTheLineEndOfTheMode) {
  struct Case {
    std::string name;
    std::vector<uint8_t> text;
    int32_t mode;
    std::vector<uint8_t> printed;
  };
  // Modes 2 and 1 end the text with 0D 0A and 0D; modes 0 and 7 end it with 00. A double-byte
  // character becomes ten bytes: four before it, its two JIS bytes and four after. Two characters
  // in mode 0 therefore give 10 + 10 + 1 = 21 bytes, since neighbours do not share a bracket. For
  // 82A0h the lead gives 24h and the trail A0h - 7Eh = 22h.
  const std::vector<Case> cases = {
      {"AB, mode 2", bytesOf("AB"), 2, {0x41, 0x42, 0x0D, 0x0A}},
      {"AB, mode 0", bytesOf("AB"), 0, {0x41, 0x42, 0x00}},
      {"AB, mode 1", bytesOf("AB"), 1, {0x41, 0x42, 0x0D}},
      {"NUL goes out as a blank", {0x00, 'x'}, 7, {0x20, 'x', 0x00}},
      {"one double-byte character (JIS 2422h)",
       bytesOf("\x82\xA0"),
       2,
       {0x1C, 0x42, 0x1B, 0x4B, 0x24, 0x22, 0x1B, 0x48, 0x1C, 0x41, 0x0D, 0x0A}},
      {"each character bracketed on its own (JIS 3021h, 2433h)",
       bytesOf("\x88\x9F\x82\xB1"),
       0,
       {0x1C, 0x42, 0x1B, 0x4B, 0x30, 0x21, 0x1B, 0x48, 0x1C, 0x41, 0x1C,
        0x42, 0x1B, 0x4B, 0x24, 0x33, 0x1B, 0x48, 0x1C, 0x41, 0x00}},
      {"a lead of F0h or more is passed unconverted",
       {0xF0, 0x40},
       0,
       {0x1C, 0x42, 0x1B, 0x4B, 0xF0, 0x40, 0x1B, 0x48, 0x1C, 0x41, 0x00}},
      {"half-width katakana and controls unchanged",
       {0xB1, 0x0C, 0x1B},
       0,
       {0xB1, 0x0C, 0x1B, 0x00}},
      {"a lead byte ending the text goes out alone", {'A', 0x82}, 1, {0x41, 0x82, 0x0D}},
  };
  for (const Case& c : cases) {
    // A new rig for each case starts with an empty printed list, so the comparison covers this
    // text alone.
    ConsoleRig rig;
    // Device 2 sends txtWrite's output to the printer, where the rig's sink picks it up.
    rig.console.txtSetDevice(2);
    rig.console.txtWrite(c.text, c.mode);
    EXPECT_EQ(rig.printed, c.printed) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::console
