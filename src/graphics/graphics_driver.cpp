// The driver's entry: the block copy, the dispatch table from function code to handler, and the
// steps every function shares (port access with the I/O wait, GDC waits and commands, colour
// resolution, switching the GRCG off, and the BIOS work-area flags).
#include "graphics/graphics_driver.h"

namespace yomitas::graphics {
namespace {

// Status bits of the graphic GDC (port A0h).
constexpr uint8_t kGdcFifoFull = 0x02;
constexpr uint8_t kGdcFifoEmpty = 0x04;
constexpr uint8_t kGdcDrawing = 0x08;
constexpr uint8_t kGdcVsync = 0x20;
// The machine always answers; the bound only keeps a host from hanging if it ever does not.
constexpr int kMaxStatusReads = 1 << 16;

constexpr uint8_t kSetOperation = 3;
constexpr uint8_t kColourFourPlanesGrcg = 0x02;

}  // namespace

GraphicsDriver::GraphicsDriver(platform::Machine& machine, DrawingPath path)
    : machine_(machine), path_(path) {}

void GraphicsDriver::gdrvCall(uint16_t code, const GraphicsParamBlock& block) {
  using Handler = void (GraphicsDriver::*)();
  static constexpr std::array<Handler, 14> kFunctions = {
      &GraphicsDriver::gdInit,     // 0 GD_INIT
      &GraphicsDriver::gdScreen,   // 1 GD_SCREEN
      &GraphicsDriver::gdView,     // 2 GD_VIEW
      nullptr,                     // 3
      &GraphicsDriver::gdPalette,  // 4 GD_PALETTE
      &GraphicsDriver::gdCls,      // 5 GD_CLS
      nullptr,                     // 6
      &GraphicsDriver::gdLine,     // 7 GD_LINE
      nullptr,                     // 8
      nullptr,                     // 9
      nullptr,                     // 10
      nullptr,                     // 11
      nullptr,                     // 12
      &GraphicsDriver::gdKanji,    // 13 GD_KANJI
  };
  // Every function works on the driver's own copy; GD_KANJI rewrites the code in it.
  block_ = block;
  if (code < kFunctions.size() && kFunctions[code] != nullptr) {
    (this->*kFunctions[code])();
  }
}

void GraphicsDriver::port(uint16_t number, uint8_t value) {
  machine_.out8(number, value);
  machine_.out8(0x5F, 0);  // I/O recovery wait after every port access
}

void GraphicsDriver::port16(uint16_t number, uint16_t value) {
  machine_.out16(number, value);
  machine_.out8(0x5F, 0);
}

void GraphicsDriver::gdcCommand(uint8_t command) {
  port(0xA2, command);
}

void GraphicsDriver::gdcParameter(uint8_t parameter) {
  port(0xA0, parameter);
}

void GraphicsDriver::waitIdle() {
  for (int i = 0; i < kMaxStatusReads && (machine_.in8(0xA0) & kGdcFifoEmpty) == 0; ++i) {
  }
  for (int i = 0; i < kMaxStatusReads && (machine_.in8(0xA0) & kGdcDrawing) != 0; ++i) {
  }
}

// Waits for a vertical sync with the command FIFO not full, or, when fifo_empty, with it empty.
void GraphicsDriver::waitVsync(bool fifo_empty) {
  for (int i = 0; i < kMaxStatusReads; ++i) {
    const uint8_t status = machine_.in8(0xA0);
    const bool fifo_ready =
        fifo_empty ? (status & kGdcFifoEmpty) != 0 : (status & kGdcFifoFull) == 0;
    if ((status & kGdcVsync) != 0 && fifo_ready) {
      return;
    }
  }
}

uint8_t GraphicsDriver::resolveColour(uint8_t colour) {
  drawing_colour_ = colour == 0xFF ? foreground_ : colour;
  drawing_operation_ = kSetOperation;
  plane_mode_ = kColourFourPlanesGrcg;
  return drawing_colour_;
}

void GraphicsDriver::grcgOff() {
  port(0x7C, 0x00);
}

uint8_t GraphicsDriver::biosByte(uint32_t address) const {
  return machine_.memory().read8(address);
}

void GraphicsDriver::setBiosByte(uint32_t address, uint8_t value) {
  machine_.memory().write8(address, value);
}

}  // namespace yomitas::graphics
