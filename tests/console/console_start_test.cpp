// Console start-up and shut-down on the machine: the two machine-test refusals, the line modes,
// the second start, the handlers and the mouse reset, conEnd's cleared pages and given-back
// screen; and the window, cursor and colour operations on the state.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "console_rig.h"

namespace yomitas::console {
namespace {

using platform::GraphicsVariant;
using testing::bytesOf;
using testing::ConsoleRig;
using testing::settingsWith;

struct Window {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
  friend bool operator==(const Window&, const Window&) = default;
};

Window windowOf(const Console& console) {
  Window w;
  console.txtGetWindow(w.top, w.bottom, w.left, w.right);
  return w;
}

int32_t linesOf(const Console& console) {
  int32_t lines = 0;
  console.conLines(lines);
  return lines;
}

// What a refused start must leave alone: the graphics display and the text line mode.
struct ScreenModes {
  bool colours16, display_on, key_line_shown;
  int display_page, line_count;
  uint8_t grcg_mode;
  friend bool operator==(const ScreenModes&, const ScreenModes&) = default;
};

ScreenModes modesOf(const platform::Machine& m) {
  const auto& g = m.graphicsVram();
  return {g.colours16(),
          g.displayOn(),
          m.textVram().functionKeyLineShown(),
          g.displayPage(),
          m.textVram().lineCount(),
          g.grcgMode()};
}

TEST(ConStart, RefusesMachinesWithoutUsableExtendedGraphics) {
  // The first character of each message line: "こ" (JIS 2433h) opens both lines of the first
  // message, whose third characters are "プ" (2557h) and "機" (3521h); "デ" (2547h) opens the
  // DIP switch line, whose third is "ッ" (2543h).
  struct Case {
    std::string name;
    GraphicsVariant variant;
    uint16_t row3_first, row3_third;
  };
  const std::vector<Case> cases = {
      {"no extended graphics", GraphicsVariant::kNoExtended, 0x3304, 0x2115},
      {"switched off", GraphicsVariant::kSwitchedOff, 0x4705, 0x4305},
  };
  for (const Case& c : cases) {
    ConsoleRig rig(settingsWith(c.variant));
    rig.machine.out8(0x7C, 0x80);  // something a start would change: the GRCG left on
    const ScreenModes before = modesOf(rig.machine);
    std::optional<int> status;
    try {
      rig.console.conStart(20);
    } catch (const platform::ProcessExit& exit) {
      status = exit.status;
    }
    EXPECT_EQ(status, 3) << c.name;
    EXPECT_EQ(modesOf(rig.machine), before) << c.name;
    // CR LF first, so the message starts on row 2, in yellow.
    EXPECT_EQ(rig.charAt(1, 1), 0x20) << c.name;
    EXPECT_EQ(rig.charAt(2, 1), 0x3304) << c.name;
    EXPECT_EQ(rig.charAt(2, 2), 0xB304) << c.name;
    EXPECT_EQ(rig.charAt(2, 5), 0x5705) << c.name;
    EXPECT_EQ(rig.attrAt(2, 1), 0xC1) << c.name;
    EXPECT_EQ(rig.charAt(2, 49), '.') << c.name;
    EXPECT_EQ(rig.charAt(3, 1), c.row3_first) << c.name;
    EXPECT_EQ(rig.charAt(3, 5), c.row3_third) << c.name;
    EXPECT_EQ(rig.attrAt(3, 1), 0xC1) << c.name;
    EXPECT_EQ(rig.machine.dosConsole().attribute(), 0xE1) << c.name << ": normal text again";
    EXPECT_EQ(rig.machine.dosConsole().cursorRow(), 3) << c.name;
    EXPECT_FALSE(rig.machine.vector(0x24)) << c.name << ": no handler installed";
    EXPECT_EQ(rig.console.state().initialised, 0) << c.name;
  }
}

TEST(ConStart, SetsTheLineModeWindowAndCursor) {
  struct Case {
    int32_t lines;
    int line_count;
  };
  for (const Case& c : {Case{20, 20}, Case{25, 25}, Case{0, 25}}) {
    ConsoleRig rig;
    rig.console.txtLocate(7, 9);
    EXPECT_EQ(linesOf(rig.console), 20) << "before conStart";
    rig.console.conStart(c.lines);
    EXPECT_EQ(rig.machine.textVram().lineCount(), c.line_count) << c.lines;
    EXPECT_FALSE(rig.machine.textVram().functionKeyLineShown()) << c.lines;
    EXPECT_EQ(linesOf(rig.console), c.line_count) << c.lines;
    EXPECT_EQ(windowOf(rig.console), (Window{1, c.line_count, 1, 80})) << c.lines;
    EXPECT_EQ(rig.machine.textVram().cursorOffset(), 0) << c.lines;
    EXPECT_EQ(rig.console.state().initialised, 1) << c.lines;
  }
}

TEST(ConStart, InitialisesGraphicsInstallsHandlersAndResetsTheMouse) {
  for (const bool mouse_installed : {true, false}) {
    ConsoleRig rig(settingsWith(GraphicsVariant::kExtended, mouse_installed));
    rig.console.conStart(20);
    const auto& g = rig.machine.graphicsVram();
    EXPECT_TRUE(g.colours16());  // GD_INIT
    EXPECT_TRUE(g.displayOn());
    EXPECT_EQ(g.grcgMode(), 0);
    ASSERT_TRUE(rig.machine.vector(0x23));
    ASSERT_TRUE(rig.machine.vector(0x05));
    ASSERT_TRUE(rig.machine.vector(0x24));
    EXPECT_EQ(rig.machine.vector(0x24)(), 3) << "critical error fails the call";
    // Break and COPY come back at once: nothing ends, nothing is written, printed, sounded or
    // queued, and the program goes on where it was.
    const auto characters = rig.machine.textVram().characterPlane();
    const auto cursor = rig.machine.textVram().cursorOffset();
    EXPECT_NO_THROW(rig.machine.raiseBreak());
    EXPECT_NO_THROW(rig.machine.raiseCopy());
    EXPECT_EQ(rig.machine.vector(0x23)(), 0);
    EXPECT_EQ(rig.machine.vector(0x05)(), 0);
    EXPECT_EQ(rig.machine.textVram().characterPlane(), characters);
    EXPECT_EQ(rig.machine.textVram().cursorOffset(), cursor);
    EXPECT_TRUE(rig.printed.empty());
    EXPECT_TRUE(rig.machine.buzzer().beeps().empty());
    EXPECT_FALSE(rig.machine.keyboard().waiting());
    EXPECT_EQ(rig.console.mouseState().present, mouse_installed ? 1 : 0);
  }
}

TEST(ConStart, SecondCallRepeatsOnlyTheMachineTestAndTheGrcgReset) {
  ConsoleRig rig;
  rig.console.conStart(20);
  rig.console.txtSetWindow(3, 10, 5, 40);
  rig.console.txtLocate(7, 9);
  rig.machine.out8(0x7C, 0x80);
  rig.console.conStart(25);
  EXPECT_EQ(rig.machine.textVram().lineCount(), 20);
  EXPECT_EQ(linesOf(rig.console), 20);
  EXPECT_EQ(windowOf(rig.console), (Window{3, 10, 5, 40}));
  EXPECT_EQ(rig.cursorRow(), 7);
  EXPECT_EQ(rig.cursorColumn(), 9);
  EXPECT_EQ(rig.machine.graphicsVram().grcgMode(), 0);
  // The machine test runs again: DIP switch 1-8 turned off since gives the refusal.
  auto& memory = rig.machine.memory();
  memory.write8(platform::bios_area::kGraphicsCapability,
                static_cast<uint8_t>(memory.read8(platform::bios_area::kGraphicsCapability) & ~1));
  EXPECT_THROW(rig.console.conStart(20), platform::ProcessExit);
}

TEST(ConEnd, ClearsBothPagesAndGivesTheScreenBack) {
  ConsoleRig rig;
  rig.console.conStart(20);
  auto& g = rig.machine.graphicsVram();
  for (int page = 0; page <= 1; ++page) {
    rig.machine.out8(0xA6, static_cast<uint8_t>(page));
    for (int k = 0; k < 4; ++k) {
      g.accessPlane(k)[0] = 0xFF;
      g.accessPlane(k)[31999] = 0x81;
    }
  }
  rig.console.txtSetWindow(3, 10, 5, 40);
  rig.console.txtLocate(4, 6);
  rig.console.txtSetColor(2, 1);
  rig.console.txtWrite(bytesOf("TEXT"), 0);
  rig.console.txtCursor(0);
  rig.console.conEnd();
  for (int page = 0; page <= 1; ++page) {
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(g.plane(page, k)[0], 0) << "page " << page << " plane " << k;
      EXPECT_EQ(g.plane(page, k)[31999], 0) << "page " << page << " plane " << k;
    }
  }
  EXPECT_FALSE(g.colours16());
  EXPECT_EQ(rig.machine.textVram().lineCount(), 25);
  EXPECT_TRUE(rig.machine.textVram().functionKeyLineShown());
  EXPECT_EQ(rig.charAt(4, 6), 0x20) << "the text screen is cleared too";
  EXPECT_FALSE(rig.machine.textVram().cursorVisible()) << "visibility is the caller's";
  EXPECT_EQ(rig.console.state().initialised, 0);
  // Window, cursor and attributes keep their last values.
  EXPECT_EQ(windowOf(rig.console), (Window{3, 10, 5, 40}));
  EXPECT_EQ(rig.console.state().cursor_column, 9);
  EXPECT_EQ(rig.console.state().current.value, 0x43);
  // A later start is a first start again.
  rig.console.conStart(20);
  EXPECT_EQ(rig.machine.textVram().lineCount(), 20);
  EXPECT_EQ(windowOf(rig.console), (Window{1, 20, 1, 80}));
}

TEST(Console, ProcessEndRestoresTheVectorOfInterrupt05) {
  ConsoleRig rig;
  rig.machine.setVector(0x05, [] { return uint8_t{0x55}; });
  {
    Console console(rig.machine, rig.driver);
    console.conStart(20);
    EXPECT_EQ(rig.machine.vector(0x05)(), 0);
    console.conEnd();
    console.conStart(20);  // installs the handlers again
  }
  EXPECT_EQ(rig.machine.vector(0x05)(), 0x55);
}

TEST(TxtSetWindow, MovesTheCursorAndIsReadBackUnchanged) {
  ConsoleRig rig;
  rig.console.txtSetWindow(3, 10, 5, 40);
  EXPECT_EQ(windowOf(rig.console), (Window{3, 10, 5, 40}));
  EXPECT_EQ(rig.cursorRow(), 3);
  EXPECT_EQ(rig.cursorColumn(), 5);
  EXPECT_EQ(rig.machine.textVram().cursorOffset(), (2 * 80 + 4) * 2);
  rig.console.txtLocate(20, 80);
  EXPECT_EQ(rig.machine.textVram().cursorOffset(), (19 * 80 + 79) * 2);
}

TEST(TxtCursor, ZeroHidesAnyOtherValueShows) {
  ConsoleRig rig;
  rig.console.txtCursor(0);
  EXPECT_FALSE(rig.machine.textVram().cursorVisible());
  rig.console.txtCursor(-5);
  EXPECT_TRUE(rig.machine.textVram().cursorVisible());
}

TEST(TxtSetColor, ReplacesTheLowThreeBitsOfEachPartUnlessNegative) {
  struct Case {
    std::string name;
    int32_t colour, bits;
    uint16_t written;  // attribute of a character written afterwards
    int32_t get_colour, get_bits;
  };
  // Every case starts from green text with blink and underline (attribute 8Bh).
  const std::vector<Case> cases = {
      {"colour -1 keeps the colour, bits 2 set reverse only", -1, 2, 0x85, 4, 2},
      {"bits -1 keep blink and underline, colour 6 is yellow", 6, -1, 0xCB, 6, 5},
      {"colour 9 is colour 1", 9, 0, 0x21, 1, 0},
      {"both negative change nothing", -1, -7, 0x8B, 4, 5},
      {"bits 15 are bits 7", 7, 15, 0xEF, 7, 7},
  };
  for (const Case& c : cases) {
    ConsoleRig rig;
    rig.console.txtSetColor(4, 5);
    rig.console.txtSetColor(c.colour, c.bits);
    rig.console.txtWrite(bytesOf("A"), 0);
    EXPECT_EQ(rig.attrAt(1, 1), c.written) << c.name;
    int32_t colour = -1;
    int32_t bits = -1;
    rig.console.txtGetColor(colour, bits);
    EXPECT_EQ(colour, c.get_colour) << c.name;
    EXPECT_EQ(bits, c.get_bits) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::console
