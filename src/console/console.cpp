// Console start-up and shut-down, and the small operations on the console state: the line
// count, the text window, the cursor and the current colour.
#include "console/console.h"

#include "console/console_messages.h"
#include "graphics/graphics_param_block.h"

namespace yomitas::console {
namespace {

// Bits of the BIOS graphics-capability byte (0000:054Ch) the machine test reads.
constexpr uint8_t kDipSwitchOn = 0x01;       // DIP switch 1-8: extended graphics switched on
constexpr uint8_t kExtendedHardware = 0x06;  // the extended graphics function is fitted

constexpr uint8_t kPortGrcgMode = 0x7C;
constexpr uint8_t kPortIoWait = 0x5F;
constexpr uint8_t kPortModeFlipFlop2 = 0x6A;

}  // namespace

Console::Console(platform::Machine& machine, graphics::GraphicsDriver& driver)
    : machine_(machine), driver_(driver) {}

Console::~Console() {
  if (handlers_installed_) {
    machine_.setVector(0x05, vector05_before_);
  }
}

void Console::writeDos(TextView bytes) {
  machine_.dosConsole().writeString(bytes);
}

void Console::conStart(int32_t lines) {
  machineTest();
  if (state_.initialised != 1) {
    driver_.gdrvCall(graphics::GD_INIT, graphics::GraphicsParamBlock{});
    setLineMode(lines);
    state_.window = TextWindow{0, state_.window.bottom, 0, 79};
    setCursor(0, 0);
    moveHardwareCursor();
    installHandlers();
    mouse_.reset();
  }
  state_.initialised = 1;
  machine_.out8(kPortGrcgMode, 0x00);
  machine_.out8(kPortIoWait, 0x00);
}

void Console::machineTest() {
  const uint8_t capability = machine_.memory().read8(platform::bios_area::kGraphicsCapability);
  if ((capability & kExtendedHardware) == 0) {
    writeDos(messages::kRefusalStart);
    writeDos(messages::kUsesExtendedGraphics);
    writeDos(messages::kNotOnThisMachine);
    machine_.endProcess(kMachineTestRefused);
  }
  if ((capability & kDipSwitchOn) == 0) {
    writeDos(messages::kRefusalStart);
    writeDos(messages::kUsesExtendedGraphics);
    writeDos(messages::kSetDipSwitch);
    machine_.endProcess(kMachineTestRefused);
  }
}

void Console::setLineMode(int32_t lines) {
  // The function-key line is hidden in both modes; only 20 selects the short screen.
  if (lines == 20) {
    writeDos(messages::kTwentyLines);
    writeDos(messages::kHideKeyLine);
    state_.line_count = 20;
    state_.window.bottom = 19;
  } else {
    writeDos(messages::kTwentyFiveLines);
    writeDos(messages::kHideKeyLine);
    state_.line_count = 25;
    state_.window.bottom = 24;
  }
}

void Console::installHandlers() {
  // Break (STOP, CTRL+C) and interrupt 05h return at once, so neither ends the program; a
  // critical error fails the call, so a drive that is not ready comes back as an error code.
  // A start after conEnd installs them again; the vector to restore is the one from before the
  // first start.
  if (!handlers_installed_) {
    vector05_before_ = machine_.vector(0x05);
  }
  machine_.setVector(0x23, [] { return uint8_t{0}; });
  machine_.setVector(0x05, [] { return uint8_t{0}; });
  machine_.setVector(0x24, [] { return uint8_t{3}; });
  handlers_installed_ = true;
}

void Console::conEnd() {
  for (uint8_t page = 0; page <= 1; ++page) {
    graphics::GraphicsParamBlock screen;
    screen.setByte(0, 3);     // screen mode
    screen.setByte(2, page);  // access page
    screen.setByte(3, 0);     // display off
    driver_.gdrvCall(graphics::GD_SCREEN, screen);
    graphics::GraphicsParamBlock view;
    view.setWord(0, 0);
    view.setWord(2, 0);
    view.setWord(4, 639);
    view.setWord(6, 399);
    view.setByte(8, 0xFF);
    view.setByte(9, 0xFF);
    driver_.gdrvCall(graphics::GD_VIEW, view);
    graphics::GraphicsParamBlock cls;
    cls.setByte(0, 3);  // text screen and graphics view port
    driver_.gdrvCall(graphics::GD_CLS, cls);
  }
  driver_.gdrvCall(graphics::GD_INIT, graphics::GraphicsParamBlock{});
  machine_.out8(kPortModeFlipFlop2, 0x00);  // back to 8 colours
  machine_.out8(kPortIoWait, 0x00);
  writeDos(messages::kTwentyFiveLines);
  writeDos(messages::kShowKeyLine);
  state_.initialised = 0;
}

void Console::conLines(int32_t& lines) const {
  lines = state_.line_count;
}

void Console::txtSetWindow(int32_t top, int32_t bottom, int32_t left, int32_t right) {
  state_.window = TextWindow{heldFromOneBased(top), heldFromOneBased(bottom),
                             heldFromOneBased(left), heldFromOneBased(right)};
  state_.cursor_row = state_.window.top;
  state_.cursor_column = state_.window.left;
  moveHardwareCursor();
}

void Console::txtGetWindow(int32_t& top, int32_t& bottom, int32_t& left, int32_t& right) const {
  top = state_.window.top + 1;
  bottom = state_.window.bottom + 1;
  left = state_.window.left + 1;
  right = state_.window.right + 1;
}

void Console::txtLocate(int32_t row, int32_t column) {
  setCursor(heldFromOneBased(row), heldFromOneBased(column));
  moveHardwareCursor();
}

void Console::txtCursor(int32_t on) {
  machine_.textVram().setCursorVisible(on != 0);
}

void Console::txtSetColor(int32_t colour, int32_t attribute_bits) {
  uint16_t value = state_.current.value;
  if (colour >= 0) {
    value = static_cast<uint16_t>((value & ~TextAttribute::kColourBits) |
                                  TextAttribute::colourField(colour));
  }
  if (attribute_bits >= 0) {
    value = static_cast<uint16_t>((value & ~TextAttribute::kEffectBits) |
                                  TextAttribute::effectField(attribute_bits));
  }
  state_.current.value = value;
}

void Console::txtGetColor(int32_t& colour, int32_t& attribute_bits) const {
  colour = state_.current.colour();
  attribute_bits = state_.current.effects();
}

void Console::setCursor(int16_t row, int16_t column) {
  state_.cursor_row = row;
  state_.cursor_column = column;
}

void Console::moveHardwareCursor() {
  // INT 18h 13h: DX is the byte offset of the cursor cell.
  const int offset = (state_.cursor_row * platform::TextVram::kColumns + state_.cursor_column) * 2;
  machine_.textVram().setCursorOffset(static_cast<uint16_t>(offset));
}

}  // namespace yomitas::console
