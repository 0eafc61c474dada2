// The stand-in machine's devices as the program observes them: ports to display state and
// palette, the GRCG's read-modify-write, the BIOS work-area seeds, text VRAM bytes, keyboard
// buffer and key-state table, the mouse driver, the buzzer and timer on a virtual clock, and
// idle(); a reset machine against a fresh one.
#include "platform/machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/test_folder.h"

namespace yomitas::platform {
namespace {

// The settings name no drives, and no host is attached, so a test that needs either supplies its
// own. Time stands still unless a test or idle() moves the clock.
struct MachineFixture {
  explicit MachineFixture(GraphicsVariant variant = GraphicsVariant::kExtended)
      : machine(MachineSettings{{}, variant, true}, clock) {}
  // Declared before the machine, because members are built in declaration order: the clock exists
  // when the machine's constructor receives it and is destroyed only after the machine.
  VirtualClock clock;
  Machine machine;
};

TEST(MachinePorts, PaletteDisplayAndPageLatchesFollowThePortWrites) {
  MachineFixture f;
  Machine& m = f.machine;
  // The index goes first, since the three level ports write to the entry selected here. 0x1A keeps
  // its low nibble 0x0A.
  m.out8(0xA8, 3);
  m.out8(0xAA, 0x1A);  // only the low four bits are a level
  m.out8(0xAC, 0x05);
  m.out8(0xAE, 0x0C);
  EXPECT_EQ(m.graphicsVram().palette()[3], (PaletteEntry{0x0A, 0x05, 0x0C}));
  // Four separate latches: 0xA4 picks the page shown, 0xA6 the page accessed, 0x6A with 1 turns on
  // 16 colours, and 0xA2 with 0x0C blanks the display until 0x0D.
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
  // Writing 0 is what ends 16-colour mode. The 0x07 before it had to leave the mode on, so the
  // port's value cannot simply be copied into the flag.
  m.out8(0x6A, 0x00);
  EXPECT_FALSE(m.graphicsVram().colours16());
}

TEST(MachinePorts, GrcgReadModifyWriteReplacesOnlyTheMaskedPixelsOfAllPlanes) {
  MachineFixture f;
  Machine& m = f.machine;
  auto& vram = m.graphicsVram();
  // The access page is chosen first, so both the direct writes below and the GRCG write land on
  // page 1, and page 0 must still hold zeros at the end.
  m.out8(0xA6, 1);
  for (int k = 0; k < 4; ++k)
    vram.accessPlane(k)[100] = 0xF0;
  // 0xC0 is read-modify-write with no plane masked out. The four tile bytes then go through one
  // port in plane order 0 to 3, so their order decides the colour: planes 0 and 2 set make 1 + 4 =
  // 5.
  m.out8(0x7C, 0xC0);
  for (const uint8_t tile : std::initializer_list<uint8_t>{0xFF, 0x00, 0xFF, 0x00})
    m.out8(0x7E, tile);  // colour 5
  // The written byte is a mask: a set bit takes the tile, a clear bit keeps the old pixel. From
  // 0xF0 under mask 0x3C, 0xC0 is kept. A tile of 0xFF adds 0x3C and gives 0xFC, and a tile of
  // 0x00 adds nothing and leaves 0xC0.
  vram.grcgWrite(100, 0x3C);
  const std::vector<uint8_t> expected = {0xFC, 0xC0, 0xFC, 0xC0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(vram.plane(1, k)[100], expected[static_cast<std::size_t>(k)]) << "plane " << k;
    EXPECT_EQ(vram.plane(0, k)[100], 0) << "page 0 untouched, plane " << k;
  }
  EXPECT_EQ(vram.pixel(1, 162, 1), 5);  // byte 100 = row 1, x 160..167; x 162 is masked
  // x 161 lies outside the mask and was set in all four planes by the 0xF0, hence 15. x 167 is
  // outside it too and was clear in all of them, hence 0.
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
    // Only bits 0 to 2 are compared, so the byte's other bits may change without failing the test.
    EXPECT_EQ(f.machine.memory().read8(bios_area::kGraphicsCapability) & 0x07, c.capability_bits)
        << c.name;
    EXPECT_NE(f.machine.memory().read8(bios_area::kDisplayFlags) & 0x40, 0) << c.name;
  }
}

TEST(TextVramLayout, CellsAreLittleEndianWordsAtTwiceTheCellIndex) {
  TextVram vram;
  // A fresh text screen holds spaces in white, checked at the first cell for the character and at
  // the last of the 80 x 25 cells for the attribute.
  EXPECT_EQ(vram.charWord(0), 0x0020);
  EXPECT_EQ(vram.attrWord(1999), 0x00E1);
  // Cell 81 starts at byte 81 * 2 = 162 in either plane. The word 0xB021 is stored low byte first,
  // 0x21 and then 0xB0.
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
  // Shift is bit 0 and Ctrl bit 4 of group 0Eh, together 0x11. The work-area byte and groupSense()
  // must agree, as a program may read either. COPY is bit 1 of group 0Ch.
  EXPECT_EQ(f.machine.memory().read8(bios_area::kKeyStateTable + 0x0E), 0x11);
  EXPECT_EQ(kb.groupSense(0x0E), 0x11);
  EXPECT_EQ(kb.groupSense(0x0C), 0x02);
  EXPECT_FALSE(kb.waiting()) << "shift keys and COPY never enter the buffer";
  kb.release(scan::kShift);
  EXPECT_EQ(kb.groupSense(0x0E), 0x10);
  // The buffer and the held state are separate: press() changes both for this key, take() removes
  // only the buffer entry, and the key stays held because nothing has released it.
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
  // A full buffer refuses the new entry and keeps the oldest, so the front is still 'a' and the
  // size still 16.
  EXPECT_FALSE(kb.stuff({0x1E, 'z'}));
  EXPECT_EQ(kb.size(), 16u);
  EXPECT_EQ(kb.peek()->character, 'a');
  kb.flush();
  EXPECT_FALSE(kb.waiting());
}

TEST(MouseDriver, MotionFollowsTheRatioAndStaysInsideTheRanges) {
  MouseDriver mouse(true);
  // The return value tells whether a driver is present: 0xFFFF here, 0 from the absent one at the
  // end of the test.
  EXPECT_EQ(mouse.reset(), 0xFFFF);
  mouse.setRatio(12, 12);
  mouse.setPosition(320, 200);
  mouse.moveMickeys(0, 12);  // 12 mickeys at 12 per 8 pixels: 8 pixels
  EXPECT_EQ(mouse.readState().y, 208);
  // One mickey is 8/12 of a pixel, so neither move reaches a pixel by itself. Together they make
  // 16/12, which moves y by one whole pixel. Dropping the fraction on each call would leave y at
  // 208.
  mouse.moveMickeys(0, 1);
  mouse.moveMickeys(0, 1);  // fractions add up instead of being lost
  EXPECT_EQ(mouse.readState().y, 209);
  mouse.setVerticalRange(0, 399);
  // Both results fall outside the range and stop at its edge: 320 - 1000 goes to 0 and 209 + 5000
  // goes to 399. No horizontal range was set, so the lower x limit is the one the driver starts
  // with.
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
  // The interval counts in units of 10 ms, so 30 expires at 300 ms on the virtual clock.
  f.machine.intervalTimer().start(30, [&] { fired = true; });
  f.machine.buzzer().on();
  // With no host to wait for, idle() moves the clock on to the timer's expiry and runs its
  // callback. The buzzer is on across that jump, so its record spans 0 to 300.
  f.machine.idle();
  f.machine.buzzer().off();
  EXPECT_TRUE(fired);
  EXPECT_EQ(f.clock.nowMs(), 300);
  ASSERT_EQ(f.machine.buzzer().beeps().size(), 1u);
  EXPECT_EQ(f.machine.buzzer().beeps()[0], (BeepRecord{0, 300}));
  // The timer has fired and nothing else is pending, so nothing could ever end the wait. idle()
  // throws instead of looping.
  EXPECT_THROW(f.machine.idle(), PowerOff);
}

TEST(MachineIdle, ReadKeyPumpsTheHostUntilAKeyArrives) {
  struct OneKeyLater : Host {
    int pumps = 0;
    void pump(Machine& m) override {
      // The key comes on the third pump, so exactly three pumps show that readKey() keeps pumping
      // while the buffer is empty and stops once a key is there.
      if (++pumps == 3)
        m.keyboard().press(scan::kReturn, 0x0D);
    }
  } host;
  MachineFixture f;
  // The machine is given the host's address. The host is declared before the fixture and so
  // outlives the machine.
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
  // The count below stays at 1, which also shows that COPY does not reach the break handler at
  // 0x23.
  f.machine.raiseCopy();  // no handler installed: nothing happens
  EXPECT_EQ(breaks, 1);
  try {
    // endProcess() leaves by throwing ProcessExit with the status, so the statement after it runs
    // only if it wrongly returns.
    f.machine.endProcess(3);
    FAIL() << "endProcess returned";
  } catch (const ProcessExit& exit) {
    EXPECT_EQ(exit.status, 3);
  }
}

// Everything the program or a front end can read of a machine, in one comparable record.
struct Observed {
  std::vector<uint8_t> memory;
  std::vector<uint8_t> text;
  std::vector<uint8_t> graphics;
  std::vector<int64_t> registers;
};

// Where observe() puts the two registers that no use can move.
constexpr std::size_t kMouseInstalled = 12;
// Both constants are positions in the list in observe(), counted from 0. An entry added or removed
// ahead of them shifts them, and the reset test would then exempt the wrong registers.
constexpr std::size_t kGdcStatus = 33;

Observed observe(Machine& m) {
  Observed o;
  // The byte areas are copied before the DOS and port calls further down, so whatever those calls
  // change cannot show in the copies.
  const auto bytes = m.memory().span(FarPointer{0, 0}, Memory::kSize);
  o.memory.assign(bytes.begin(), bytes.end());
  const TextVram& text = m.textVram();
  o.text.assign(text.characterPlane().begin(), text.characterPlane().end());
  o.text.insert(o.text.end(), text.attributePlane().begin(), text.attributePlane().end());
  const GraphicsVram& vram = m.graphicsVram();
  for (int page = 0; page < GraphicsVram::kPages; ++page) {
    for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
      o.graphics.insert(o.graphics.end(), vram.plane(page, k).begin(), vram.plane(page, k).end());
    }
  }
  for (const PaletteEntry& entry : vram.palette()) {
    o.graphics.insert(o.graphics.end(), {entry.green, entry.red, entry.blue});
  }
  const MouseReading mouse = m.mouse().readState();
  uint16_t handle = 0;
  // No backslash after the drive, so the name is looked up in A:'s current directory. It opens
  // while that is the root and fails once it is SUB, which makes the result depend on the
  // directory.
  const std::vector<uint8_t> path = {'A', ':', 'F', '.', 'I', 'M', 'G'};
  const uint16_t open_error = m.dos().open(path, 0, handle);
  std::array<uint8_t, 64> directory{};
  // Drive number 1 means A: here, where 0 would mean the current drive. That matters because
  // useEverything() makes B: current.
  m.dos().currentDirectory(1, directory);
  // The order is fixed by the two constants above and by the register number in the reset test's
  // failure message. The casts are needed where a 64-bit unsigned value would otherwise narrow
  // inside the braces.
  o.registers.insert(o.registers.end(), {text.lineCount(),
                                         text.functionKeyLineShown(),
                                         text.cursorOffset(),
                                         text.cursorVisible(),
                                         static_cast<int64_t>(text.generation()),
                                         vram.grcgMode(),
                                         vram.accessPage(),
                                         vram.displayPage(),
                                         vram.displayOn(),
                                         vram.colours16(),
                                         static_cast<int64_t>(vram.generation()),
                                         static_cast<int64_t>(m.keyboard().size()),
                                         m.mouse().installed(),
                                         mouse.left,
                                         mouse.right,
                                         mouse.x,
                                         mouse.y,
                                         m.mouse().ratioX(),
                                         m.mouse().ratioY(),
                                         m.mouse().minX(),
                                         m.mouse().maxX(),
                                         m.mouse().minY(),
                                         m.mouse().maxY(),
                                         m.mouse().resetCalls(),
                                         m.buzzer().sounding(),
                                         static_cast<int64_t>(m.buzzer().beeps().size()),
                                         m.intervalTimer().pending(),
                                         static_cast<int64_t>(m.printer().bytesSent()),
                                         static_cast<int64_t>(m.printer().initialisations()),
                                         m.dosConsole().cursorRow(),
                                         m.dosConsole().cursorColumn(),
                                         m.dosConsole().attribute(),
                                         m.interruptMask(),
                                         m.in8(0xA0),
                                         static_cast<int64_t>(m.idleCount()),
                                         m.dos().currentDrive(),
                                         open_error,
                                         handle,
                                         directory[0],
                                         m.dos().dta().linear(),
                                         m.vector(0x23) != nullptr,
                                         m.vector(0x24) != nullptr});
  // An observation must not leave a file open: a leftover handle could change the number that the
  // next open returns, and that number is itself one of the registers.
  if (open_error == 0) {
    m.dos().close(handle);
  }
  return o;
}

// Every device moved away from power-on: memory, both VRAMs and their latches, keys, mouse,
// buzzer, timer, printer, console, DOS (drive, directory, an open file, the DTA), the vectors.
void useEverything(Machine& m, VirtualClock& clock) {
  m.memory().write8(0x12345, 0x5A);
  m.memory().write16(bios_area::kPatternWord, 0x1234);
  m.memory().allocate(100);
  m.out8(0x02, 0xFE);
  m.out8(0x68, 0x08);
  m.out8(0x6A, 0x01);
  m.out8(0x7C, 0x80);
  m.out8(0x7E, 0xFF);
  m.out8(0xA2, 0x0C);
  m.out8(0xA4, 1);
  m.out8(0xA6, 1);
  m.out8(0xA8, 2);
  m.out8(0xAA, 7);
  m.graphicsVram().accessPlane(2)[500] = 0x81;
  m.in8(0xA0);
  m.textVram().setLineCount(20);
  m.textVram().setCursorVisible(false);
  m.textVram().setFunctionKeyLineShown(false);
  m.keyboard().press(0x1C, 0x0D);
  // This comes ahead of the other mouse calls, so the ratio, range, position and buttons set below
  // it remain in force when the machine is observed.
  m.mouse().reset();
  m.mouse().setRatio(4, 4);
  m.mouse().setHorizontalRange(10, 100);
  m.mouse().setVerticalRange(5, 300);
  m.mouse().movePixels(30, 40);
  m.mouse().setButtons(true, true);
  m.buzzer().on();
  clock.advanceToMs(clock.nowMs() + 10);
  m.buzzer().off();
  // The first on and off leave one finished beep in the record. Switching on again leaves the
  // buzzer sounding, so both the count and the state differ from power-on.
  m.buzzer().on();
  m.printer().addSink([](uint8_t) {});
  m.printer().initialise();
  m.printer().send('P');
  // The escape sequence changes the attribute, the line feed moves the row and the letters move
  // the column, so all three console registers change.
  const std::vector<uint8_t> escape = {0x1B, '[', '3', '1', 'm', 'x', '\n', 'y'};
  m.dosConsole().writeString(escape);
  m.setVector(0x23, [] { return uint8_t{0}; });
  m.setVector(0x24, [] { return uint8_t{1}; });
  m.dos().setCurrentDrive(1);
  const std::vector<uint8_t> folder = {'A', ':', '\\', 'S', 'U', 'B'};
  // Each drive keeps its own current directory, so A: moves to SUB although B: is now the current
  // drive.
  m.dos().changeDirectory(folder);
  uint16_t handle = 0;
  const std::vector<uint8_t> path = {'A', ':', '\\', 'F', '.', 'I', 'M', 'G'};
  // The leading backslash finds the file in the root despite the change to SUB. The handle is left
  // open, so a reset has an open file to get rid of.
  m.dos().open(path, 0, handle);
  m.dos().setDta(m.memory().allocate(128));
  // Five units are 50 ms, and the clock is moved 100 ms on, past the expiry. The timer must be
  // started before idle(), which without a host and with nothing pending would throw PowerOff.
  m.intervalTimer().start(5, [] {});
  clock.advanceToMs(clock.nowMs() + 100);
  m.idle();
  // Started once more after the first has run out, so that a timer is still pending when the
  // machine is observed.
  m.intervalTimer().start(5, [] {});
}

// Fresh video memory reads as zeros on every plane of both pages whatever its storage held
// before, through each way in; a fill of the access page and a pixel drawn after it show only
// themselves.
TEST(GraphicsVramPlanes, FreshPlanesReadAsZerosAndAFillOfThePageHoldsEveryByte) {
  alignas(GraphicsVram) std::array<unsigned char, sizeof(GraphicsVram)> storage;
  storage.fill(0xA5);
  // Built in storage already full of 0xA5, and without parentheses, which could make the language
  // zero the object first. The zeros read below must then come from the class itself. Placement
  // new also means the destructor is called by hand at the end.
  auto* vram = new (storage.data()) GraphicsVram;
  const auto countOf = [](std::span<const uint8_t> plane, uint8_t value) {
    return std::count(plane.begin(), plane.end(), value);
  };
  EXPECT_EQ(countOf(vram->plane(0, 1), 0), GraphicsVram::kPlaneBytes);
  vram->setAccessPage(1);
  // One byte per plane, in plane order. The GRCG-off write then replaces plane 0's first byte 0xFF
  // with 0x01, so pixel 0 has only plane 2 left (4), pixel 7 has planes 0 and 2 (5), and pixel 1
  // has none, as 0x81 sets only the outer bits.
  vram->fillAccessPage({0xFF, 0x00, 0x81, 0x00});
  vram->grcgWrite(0, 0x01);  // the GRCG off: plane 0 takes the byte
  vram->setPixel(639, 399, 0x02);
  EXPECT_EQ(vram->pixel(1, 0, 0), 0x04);
  EXPECT_EQ(vram->pixel(1, 7, 0), 0x05);
  EXPECT_EQ(vram->pixel(1, 1, 0), 0x00);
  EXPECT_EQ(vram->pixel(1, 639, 399), 0x02);
  // Two bytes of plane 0 differ from the fill: the first, written directly, and the last, where
  // colour 2 clears the plane's bit for pixel 639. Plane 2 differs only in that last byte, and
  // plane 3 had no bit there to clear.
  EXPECT_EQ(countOf(vram->plane(1, 0), 0xFF), GraphicsVram::kPlaneBytes - 2);
  EXPECT_EQ(countOf(vram->plane(1, 2), 0x81), GraphicsVram::kPlaneBytes - 1);
  EXPECT_EQ(countOf(vram->plane(1, 3), 0x00), GraphicsVram::kPlaneBytes);
  vram->setAccessPage(0);
  EXPECT_EQ(countOf(vram->accessPlane(2), 0), GraphicsVram::kPlaneBytes);
  vram->grcgWrite(1, 0x10);
  vram->setPixel(3, 0, 0x0F);
  for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
    // The pixel of colour 15 touches byte 0 in every plane, and the direct write touches byte 1 in
    // plane 0 alone, hence two nonzero bytes there and one elsewhere.
    EXPECT_EQ(countOf(vram->plane(0, k), 0), GraphicsVram::kPlaneBytes - (k == 0 ? 2 : 1))
        << "plane " << k;
  }
  EXPECT_EQ(vram->pixel(0, 3, 0), 0x0F);
  EXPECT_EQ(vram->pixel(1, 3, 0), 0x00) << "the other page";
  vram->~GraphicsVram();
}

// A fresh or cleared megabyte reads as zeros however it is reached (a byte, a word across a page,
// a view for reading or for writing, a copy), in a block whose every byte was written before,
// and a byte written shows only itself.
TEST(MachineMemory, EveryByteReadsZeroUntilWrittenHoweverItIsReached) {
  const auto holds = [](std::span<const uint8_t> bytes,
                        const std::vector<std::pair<std::size_t, uint8_t>>& written) {
    // The expected bytes start as zeros and take only the listed writes, so a stray value anywhere
    // in the view fails, not just a wrong one at a listed offset.
    std::vector<uint8_t> expected(bytes.size());
    for (const auto& [at, value] : written) {
      expected[at] = value;
    }
    return std::equal(bytes.begin(), bytes.end(), expected.begin(), expected.end());
  };
  Memory memory;
  // A const reference to the same memory, so the views taken through it are the read-only ones,
  // while those taken through the object itself can be written.
  const Memory& seen = memory;
  const auto all = memory.span(FarPointer{0, 0}, Memory::kSize);
  ASSERT_TRUE(holds(all, {})) << "fresh";
  // Every byte is made nonzero first. Otherwise clear() could do nothing and the reads after it
  // would still find zeros.
  std::fill(all.begin(), all.end(), uint8_t{0xA5});
  memory.clear();
  EXPECT_EQ(seen.read8(0x54321), 0);
  EXPECT_EQ(seen.read16(0x0FFFF), 0);
  memory.write8(0x12345, 7);
  EXPECT_TRUE(holds(seen.span(FarPointer{0x1200, 0}, 0x2000), {{0x345, 7}}));
  // The word straddles two 4 KB pages, with one byte at 0x31FFF and one at 0x32000. In the view
  // from 0x31000 these are offsets 0xFFF and 0x1000.
  memory.write16(0x31FFF, 0x0909);
  EXPECT_TRUE(holds(seen.span(FarPointer{0x3100, 0}, 0x2000), {{0xFFF, 9}, {0x1000, 9}}));
  memory.span(FarPointer{0x5000, 0}, 0x10)[3] = 2;
  EXPECT_TRUE(holds(seen.span(FarPointer{0x5000, 0}, 0x1000), {{3, 2}}));
  const Memory copy(memory);
  Memory assigned;
  // The target gets bytes of its own before the assignment: 0x70000 must return to zero, and
  // 1234h:0005h, which is 0x12345, must change from 1 to the source's 7.
  assigned.write8(0x70000, 1);
  assigned.span(FarPointer{0x1234, 5}, 1)[0] = 1;
  assigned = memory;
  for (const Memory* other : {&copy, static_cast<const Memory*>(&assigned)}) {
    EXPECT_TRUE(holds(other->span(FarPointer{0, 0}, Memory::kSize),
                      {{0x12345, 7}, {0x31FFF, 9}, {0x32000, 9}, {0x50003, 2}}));
  }
}

TEST(MachineReset, AResetMachineIsAFreshOneInEveryRegisterAndByte) {
  testing::TestFolder folder;
  std::filesystem::create_directories(folder / "a" / "SUB");
  std::filesystem::create_directories(folder / "b");
  std::ofstream(folder / "a" / "F.IMG") << "image";
  const MachineSettings settings{{DriveMapping{'A', folder / "a"}, DriveMapping{'B', folder / "b"}},
                                 GraphicsVariant::kSwitchedOff,
                                 true,
                                 {DirectoryMount{'B', {"M"}, folder / "a"}}};
  // Each machine has its own clock, so the time that the used machine's timers and beeps consume
  // never reaches the fresh one.
  VirtualClock fresh_clock;
  Machine fresh(settings, fresh_clock);
  const Observed power_on = observe(fresh);
  VirtualClock clock;
  Machine used(settings, clock);
  // Twice: a reset machine is used again as a fresh one would be.
  for (int round = 0; round < 2; ++round) {
    useEverything(used, clock);
    const Observed in_use = observe(used);
    // A precondition for the comparisons below: if the use left an area as it was at power-on, its
    // equality after reset() would prove nothing.
    ASSERT_FALSE(in_use.memory == power_on.memory || in_use.text == power_on.text ||
                 in_use.graphics == power_on.graphics)
        << "the use must show";
    used.reset();
    const Observed after = observe(used);
    // Compared with == inside EXPECT_TRUE, so a failure prints one line and not a whole megabyte
    // of bytes.
    EXPECT_TRUE(after.memory == power_on.memory) << "memory, round " << round;
    EXPECT_TRUE(after.text == power_on.text) << "text VRAM, round " << round;
    EXPECT_TRUE(after.graphics == power_on.graphics) << "graphics planes, round " << round;
    EXPECT_EQ(after.registers, power_on.registers) << "round " << round;
    // All but the mouse driver's presence (a setting) and the GDC's status (which only reads).
    for (std::size_t i = 0; i < std::min(in_use.registers.size(), power_on.registers.size()); ++i) {
      // A register that the use never moves would match after reset() even if reset() forgot it. A
      // new entry in observe() therefore needs a step in useEverything() that changes it, as the
      // current drive goes from 0 to 1.
      if (in_use.registers[i] == power_on.registers[i] && i != kMouseInstalled && i != kGdcStatus) {
        ADD_FAILURE() << "register " << i << " was not moved by the use";
      }
    }
  }
}

TEST(DosConsole, EscapeSequencesSwitchLineModeKeyLineAndColour) {
  TextVram vram;
  DosConsole console(vram);
  EXPECT_EQ(vram.lineCount(), 25);
  EXPECT_TRUE(vram.functionKeyLineShown());
  // The first two sequences set 20 lines and hide the key line. CR and LF lead to row 1, which is
  // cell 80. A and B take cells 80 and 81, the double-byte character 82 and 83, and C takes 84
  // after the colour is reset. The '$' ends the string.
  const std::string text = "\x1b[>3h\x1b[>1h\r\n\x1b[33mAB\x88\x9f\x1b[mC$ignored";
  console.writeString(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  EXPECT_EQ(vram.lineCount(), 20);
  EXPECT_FALSE(vram.functionKeyLineShown());
  EXPECT_EQ(vram.charWord(80), 'A');
  EXPECT_EQ(vram.attrWord(80), 0xC1) << "yellow";
  // The kanji word holds the JIS row less 20h in its low byte and the second byte in its high
  // byte: 30h - 20h = 10h with 21h gives 0x2110. The right half is the same word with bit 15 set,
  // 0xA110.
  EXPECT_EQ(vram.charWord(82), 0x2110) << "left half of JIS 3021h";
  EXPECT_EQ(vram.charWord(83), 0xA110) << "right half";
  EXPECT_EQ(vram.charWord(84), 'C');
  EXPECT_EQ(vram.attrWord(84), 0xE1);
  EXPECT_EQ(vram.charWord(85), ' ') << "nothing after the '$'";
  // The offset counts bytes, two per cell, and points at the cell after the last character
  // printed.
  EXPECT_EQ(vram.cursorOffset(), 85 * 2);
}

TEST(DosConsole, ClearAndHomeThroughFastOutput) {
  TextVram vram;
  DosConsole console(vram);
  console.output('X');
  console.output(0x1A);
  console.output(0x1E);
  // Checked after both control codes, so the test fixes their joint result: a blank first cell and
  // the cursor at the top left, though 'X' had moved it on.
  EXPECT_EQ(vram.charWord(0), ' ');
  EXPECT_EQ(console.cursorRow(), 0);
  EXPECT_EQ(console.cursorColumn(), 0);
}

// In 20-line mode the key line is row 19, so the clear alone blanks the rows below it, up to the
// screen's last cell.
TEST(DosConsole, ClearBlanksEveryCellInWhite) {
  TextVram vram;
  vram.setLineCount(20);
  DosConsole console(vram);
  // The loop covers all the cells, including the rows below the 20 in use, so anything the clear
  // misses still shows an X or the attribute 0x45.
  for (int cell = 0; cell < TextVram::kCells; ++cell) {
    vram.setCharWord(cell, 'X');
    vram.setAttrWord(cell, 0x45);
  }
  console.output(0x1A);
  for (int cell = 0; cell < TextVram::kCells; ++cell) {
    // Row 19, cells 1520 to 1599, is left out because the key line occupies it and its contents
    // are not the clear's alone.
    if (cell / TextVram::kColumns != 19) {
      ASSERT_EQ(vram.charWord(cell), ' ') << "cell " << cell;
      ASSERT_EQ(vram.attrWord(cell), 0xE1) << "cell " << cell;
    }
  }
}

}  // namespace
}  // namespace yomitas::platform
