#include "platform/machine.h"

#include <memory>
#include <utility>

namespace yomitas::platform {

namespace {

// Ends a device's life and begins a new one in its place from its constructor, so that its
// power-on state is written down once, there; devices holding a reference to another one are
// given the same one again.
template <typename Device, typename... Arguments>
void rebuild(Device& device, Arguments&&... arguments) {
  std::destroy_at(&device);
  std::construct_at(&device, std::forward<Arguments>(arguments)...);
}

}  // namespace

Machine::Machine(const MachineSettings& settings, Clock& clock)
    : settings_(settings), clock_(clock), mouse_(settings.mouse_installed) {
  powerOn();
}

Machine::~Machine() = default;

void Machine::powerOn() {
  seedBiosArea(settings_.graphics);
  character_generator_.installRomTable(memory_);
  dos_ = std::make_unique<DosFileSystem>(settings_.drives, memory_,
                                         [this] { return criticalError(); });
  for (const DirectoryMount& mount : settings_.mounts) {
    dos_->mount(mount);
  }
}

void Machine::reset() {
  // The file system first: closing its files may still reach the memory it was given.
  dos_.reset();
  idle_count_ = 0;
  memory_.clear();
  rebuild(text_vram_);
  rebuild(graphics_vram_);
  rebuild(keyboard_, memory_);
  rebuild(mouse_, settings_.mouse_installed);
  rebuild(buzzer_, clock_);
  rebuild(interval_timer_, clock_);
  rebuild(printer_);
  rebuild(character_generator_);
  rebuild(dos_console_, text_vram_);
  vectors_.fill(nullptr);
  interrupt_mask_ = 0;
  mode_flip_flops_ = 0;
  gdc_status_reads_ = 0;
  powerOn();
}

void Machine::seedBiosArea(GraphicsVariant variant) {
  // 054Ch: bit 0 DIP switch 1-8 (extended graphics switched on), bits 1-2 the graphics hardware,
  // bit 6 a 400-line display. 054Dh: bit 6 an EGC, bit 2 the GDC already at 5 MHz timing.
  uint8_t capability = 0x47;
  if (variant == GraphicsVariant::kNoExtended) {
    capability = 0x41;
  } else if (variant == GraphicsVariant::kSwitchedOff) {
    capability = 0x46;
  }
  memory_.write8(bios_area::kGraphicsCapability, capability);
  memory_.write8(bios_area::kDisplayFlags, 0x44);
  memory_.write16(bios_area::kPatternWord, 0xFFFF);
}

void Machine::idle() {
  ++idle_count_;
  if (host_ != nullptr) {
    host_->pump(*this);
  } else if (const auto deadline = interval_timer_.deadlineMs()) {
    auto* virtual_clock = dynamic_cast<VirtualClock*>(&clock_);
    if (virtual_clock == nullptr) {
      throw PowerOff();
    }
    virtual_clock->advanceToMs(*deadline);
  } else {
    throw PowerOff();
  }
  interval_timer_.fireIfDue();
}

KeyEntry Machine::readKey() {
  while (!keyboard_.waiting()) {
    idle();
  }
  return *keyboard_.take();
}

void Machine::out8(uint16_t port, uint8_t value) {
  switch (port) {
    case 0x02:
      interrupt_mask_ = value;
      break;
    case 0x68:
      mode_flip_flops_ = value;
      break;
    case 0x6A:
      // 00h/01h choose 8 or 16 colours; 04h-07h belong to the EGC's mode switch.
      if (value == 0x00 || value == 0x01) {
        graphics_vram_.setColours16(value == 0x01);
      }
      break;
    case 0x7C:
      graphics_vram_.setGrcgMode(value);
      break;
    case 0x7E:
      graphics_vram_.setGrcgTile(value);
      break;
    case 0xA2:
      // Of the GDC's commands only START and STOP are visible here; the rest (timing, pitch,
      // cursor, figure) have no observable effect in this machine, which draws in software.
      if (value == 0x0D) {
        graphics_vram_.setDisplayOn(true);
      } else if (value == 0x0C) {
        graphics_vram_.setDisplayOn(false);
      }
      break;
    case 0xA4:
      graphics_vram_.setDisplayPage(value);
      break;
    case 0xA6:
      graphics_vram_.setAccessPage(value);
      break;
    case 0xA8:
      graphics_vram_.selectPaletteEntry(value);
      break;
    case 0xAA:
      graphics_vram_.writePaletteGreen(value);
      break;
    case 0xAC:
      graphics_vram_.writePaletteRed(value);
      break;
    case 0xAE:
      graphics_vram_.writePaletteBlue(value);
      break;
    default:
      break;  // 5Fh (I/O wait), GDC parameters (A0h) and anything else
  }
}

void Machine::out16(uint16_t port, uint16_t value) {
  if (port >= 0x4A0 && port <= 0x4AF) {
    return;  // EGC registers: its results are drawn in software
  }
  out8(port, static_cast<uint8_t>(value & 0xFF));
}

uint8_t Machine::in8(uint16_t port) {
  if (port == 0xA0) {
    // GDC status: FIFO empty (bit 2), never drawing (bit 3 clear); vertical sync (bit 5) comes
    // and goes with successive reads so that waits for it end.
    ++gdc_status_reads_;
    return static_cast<uint8_t>(0x04 | ((gdc_status_reads_ & 1) ? 0x20 : 0x00));
  }
  if (port == 0x02) {
    return interrupt_mask_;
  }
  return 0xFF;
}

void Machine::setVector(uint8_t number, InterruptHandler handler) {
  vectors_[number] = std::move(handler);
}

void Machine::raiseBreak() {
  if (vectors_[0x23]) {
    vectors_[0x23]();
  }
}

void Machine::raiseCopy() {
  if (vectors_[0x05]) {
    vectors_[0x05]();
  }
}

void Machine::endProcess(uint8_t status) {
  throw ProcessExit(status);
}

uint8_t Machine::criticalError() {
  // Without a handler the operating system would ask "Abort, Retry, Fail?"; a machine with no
  // one at the keyboard fails the call.
  return vectors_[0x24] ? vectors_[0x24]() : 3;
}

}  // namespace yomitas::platform
