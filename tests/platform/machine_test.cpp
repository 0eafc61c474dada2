// The stand-in machine's devices as the program observes them: ports to display state and
// palette, the GRCG's read-modify-write, the BIOS work-area seeds, text VRAM bytes, keyboard
// buffer and key-state table, the mouse driver, the buzzer and timer on a virtual clock, and
// idle().
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yomitas::platform {
namespace {

struct MachineFixture {
  explicit MachineFixture(GraphicsVariant variant = GraphicsVariant::kExtended)
      : machine(MachineSettings{{}, variant, true}, clock) {}
  VirtualClock clock;
  Machine machine;
};

TEST(MachinePorts, PaletteDisplayAndPageLatchesFollowThePortWrites) {
  MachineFixture f;
  Machine& m = f.machine;
  m.out8(0xA8, 3);
  m.out8(0xAA, 0x1A);  // only the low four bits are a level
  m.out8(0xAC, 0x05);
  m.out8(0xAE, 0x0C);
  EXPECT_EQ(m.graphicsVram().palette()[3], (PaletteEntry{0x0A, 0x05, 0x0C}));
  m.out8(0xA4, 1);
  m.out8(0xA6, 1);
  m.out8(0x6A, 0x01);
  m.out8(0xA2, 0x0C);
  EXPECT_EQ(m.graphicsVram().displayPage(), 1);
  EXPECT_EQ(m.graphicsVram().accessPage(), 1);
  EXPECT_TRUE(m.graphicsVram().colours16());
  EXPECT_FALSE(m.graphicsVram().displayOn());
  m.out8(0xA2, 0x0D);
  m.out8(0x6A, 0x07);  // an EGC mode write leaves the colour mode alone
  EXPECT_TRUE(m.graphicsVram().displayOn());
  EXPECT_TRUE(m.graphicsVram().colours16());
  m.out8(0x6A, 0x00);
  EXPECT_FALSE(m.graphicsVram().colours16());
}

TEST(MachinePorts, GrcgReadModifyWriteReplacesOnlyTheMaskedPixelsOfAllPlanes) {
  MachineFixture f;
  Machine& m = f.machine;
  auto& vram = m.graphicsVram();
  m.out8(0xA6, 1);
  for (int k = 0; k < 4; ++k)
    vram.accessPlane(k)[100] = 0xF0;
  m.out8(0x7C, 0xC0);
  for (const uint8_t tile : std::initializer_list<uint8_t>{0xFF, 0x00, 0xFF, 0x00})
    m.out8(0x7E, tile);  // colour 5
  vram.grcgWrite(100, 0x3C);
  const std::vector<uint8_t> expected = {0xFC, 0xC0, 0xFC, 0xC0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(vram.plane(1, k)[100], expected[static_cast<std::size_t>(k)]) << "plane " << k;
    EXPECT_EQ(vram.plane(0, k)[100], 0) << "page 0 untouched, plane " << k;
  }
  EXPECT_EQ(vram.pixel(1, 162, 1), 5);  // byte 100 = row 1, x 160..167; x 162 is masked
  EXPECT_EQ(vram.pixel(1, 161, 1), 15);
  EXPECT_EQ(vram.pixel(1, 167, 1), 0);
}

TEST(MachineBiosArea, SeedsTellTheThreeMachinesApart) {
  struct Case {
    std::string name;
    GraphicsVariant variant;
    uint8_t capability_bits;  // bits 0..2 of 054Ch
  };
  for (const Case& c : {Case{"extended on", GraphicsVariant::kExtended, 0x07},
                        Case{"no extended graphics", GraphicsVariant::kNoExtended, 0x01},
                        Case{"switched off", GraphicsVariant::kSwitchedOff, 0x06}}) {
    MachineFixture f(c.variant);
    EXPECT_EQ(f.machine.memory().read8(bios_area::kGraphicsCapability) & 0x07, c.capability_bits)
        << c.name;
    EXPECT_NE(f.machine.memory().read8(bios_area::kDisplayFlags) & 0x40, 0) << c.name;
  }
}

TEST(TextVramLayout, CellsAreLittleEndianWordsAtTwiceTheCellIndex) {
  TextVram vram;
  EXPECT_EQ(vram.charWord(0), 0x0020);
  EXPECT_EQ(vram.attrWord(1999), 0x00E1);
  vram.setCharWord(81, 0xB021);
  vram.setAttrWord(81, 0x00C5);
  EXPECT_EQ(vram.characterPlane()[162], 0x21);
  EXPECT_EQ(vram.characterPlane()[163], 0xB0);
  EXPECT_EQ(vram.attributePlane()[162], 0xC5);
  EXPECT_EQ(vram.attributePlane()[163], 0x00);
}

TEST(Keyboard, HeldKeysSetTheirBitInTheKeyStateTableAndGroups) {
  MachineFixture f;
  Keyboard& kb = f.machine.keyboard();
  kb.press(scan::kShift, 0);
  kb.press(scan::kCtrl, 0);
  kb.press(scan::kCopy, 0);
  EXPECT_EQ(f.machine.memory().read8(bios_area::kKeyStateTable + 0x0E), 0x11);
  EXPECT_EQ(kb.groupSense(0x0E), 0x11);
  EXPECT_EQ(kb.groupSense(0x0C), 0x02);
  EXPECT_FALSE(kb.waiting()) << "shift keys and COPY never enter the buffer";
  kb.release(scan::kShift);
  EXPECT_EQ(kb.groupSense(0x0E), 0x10);
  kb.press(scan::kReturn, 0x0D);
  EXPECT_TRUE(kb.held(scan::kReturn));
  EXPECT_EQ(kb.take(), (KeyEntry{scan::kReturn, 0x0D}));
  EXPECT_TRUE(kb.held(scan::kReturn)) << "taking the key does not release it";
}

TEST(Keyboard, BufferHoldsSixteenEntriesAndDropsTheRest) {
  MachineFixture f;
  Keyboard& kb = f.machine.keyboard();
  for (int i = 0; i < 16; ++i)
    EXPECT_TRUE(kb.stuff({0x1E, static_cast<uint8_t>('a' + i)}));
  EXPECT_FALSE(kb.stuff({0x1E, 'z'}));
  EXPECT_EQ(kb.size(), 16u);
  EXPECT_EQ(kb.peek()->character, 'a');
  kb.flush();
  EXPECT_FALSE(kb.waiting());
}

TEST(MouseDriver, MotionFollowsTheRatioAndStaysInsideTheRanges) {
  MouseDriver mouse(true);
  EXPECT_EQ(mouse.reset(), 0xFFFF);
  mouse.setRatio(12, 12);
  mouse.setPosition(320, 200);
  mouse.moveMickeys(0, 12);  // 12 mickeys at 12 per 8 pixels: 8 pixels
  EXPECT_EQ(mouse.readState().y, 208);
  mouse.moveMickeys(0, 1);
  mouse.moveMickeys(0, 1);  // fractions add up instead of being lost
  EXPECT_EQ(mouse.readState().y, 209);
  mouse.setVerticalRange(0, 399);
  mouse.movePixels(-1000, 5000);
  EXPECT_EQ(mouse.readState().x, 0);
  EXPECT_EQ(mouse.readState().y, 399);
  mouse.setButtons(true, false);
  EXPECT_NE(mouse.readState().left, 0);
  EXPECT_EQ(mouse.readState().right, 0);
  MouseDriver absent(false);
  EXPECT_EQ(absent.reset(), 0);
}

TEST(MachineIdle, WithoutAHostATimerExpiresOnTheVirtualClockThenThePowerGoesOff) {
  MachineFixture f;
  bool fired = false;
  f.machine.intervalTimer().start(30, [&] { fired = true; });
  f.machine.buzzer().on();
  f.machine.idle();
  f.machine.buzzer().off();
  EXPECT_TRUE(fired);
  EXPECT_EQ(f.clock.nowMs(), 300);
  ASSERT_EQ(f.machine.buzzer().beeps().size(), 1u);
  EXPECT_EQ(f.machine.buzzer().beeps()[0], (BeepRecord{0, 300}));
  EXPECT_THROW(f.machine.idle(), PowerOff);
}

TEST(MachineIdle, ReadKeyPumpsTheHostUntilAKeyArrives) {
  struct OneKeyLater : Host {
    int pumps = 0;
    void pump(Machine& m) override {
      if (++pumps == 3)
        m.keyboard().press(scan::kReturn, 0x0D);
    }
  } host;
  MachineFixture f;
  f.machine.setHost(&host);
  EXPECT_EQ(f.machine.readKey(), (KeyEntry{scan::kReturn, 0x0D}));
  EXPECT_EQ(host.pumps, 3);
}

TEST(MachineDos, EndProcessAndVectors) {
  MachineFixture f;
  int breaks = 0;
  f.machine.setVector(0x23, [&] {
    ++breaks;
    return uint8_t{0};
  });
  f.machine.raiseBreak();
  f.machine.raiseCopy();  // no handler installed: nothing happens
  EXPECT_EQ(breaks, 1);
  try {
    f.machine.endProcess(3);
    FAIL() << "endProcess returned";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

TEST(DosConsole, EscapeSequencesSwitchLineModeKeyLineAndColour) {
  TextVram vram;
  DosConsole console(vram);
  EXPECT_EQ(vram.lineCount(), 25);
  EXPECT_TRUE(vram.functionKeyLineShown());
  const std::string text = "\x1b[>3h\x1b[>1h\r\n\x1b[33mAB\x88\x9f\x1b[mC$ignored";
  console.writeString(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(vram.lineCount(), 20);
  EXPECT_FALSE(vram.functionKeyLineShown());
  EXPECT_EQ(vram.charWord(80), 'A');
  EXPECT_EQ(vram.attrWord(80), 0xC1) << "yellow";
  EXPECT_EQ(vram.charWord(82), 0x2110) << "left half of JIS 3021h";
  EXPECT_EQ(vram.charWord(83), 0xA110) << "right half";
  EXPECT_EQ(vram.charWord(84), 'C');
  EXPECT_EQ(vram.attrWord(84), 0xE1);
  EXPECT_EQ(vram.charWord(85), ' ') << "nothing after the '$'";
  EXPECT_EQ(vram.cursorOffset(), 85 * 2);
}

TEST(DosConsole, ClearAndHomeThroughFastOutput) {
  TextVram vram;
  DosConsole console(vram);
  console.output('X');
  console.output(0x1A);
  console.output(0x1E);
  EXPECT_EQ(vram.charWord(0), ' ');
  EXPECT_EQ(console.cursorRow(), 0);
  EXPECT_EQ(console.cursorColumn(), 0);
}

}  // namespace
}  // namespace yomitas::platform
