// The stand-in PC-98: it owns every device the program reaches (memory with the BIOS work area,
// text and graphics VRAM, keyboard, mouse driver, buzzer, interval timer, printer port, character
// generator, the MS-DOS services) and routes port writes to them. The program polls; every poll
// that finds nothing calls idle(), which lets the host front end deliver input or time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/buzzer.h"
#include "platform/character_generator.h"
#include "platform/clock.h"
#include "platform/dos_console.h"
#include "platform/dos_filesystem.h"
#include "platform/graphics_vram.h"
#include "platform/interval_timer.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/mouse_driver.h"
#include "platform/printer_port.h"
#include "platform/text_vram.h"

namespace yomitas::platform {

// The three machines the start-up test tells apart.
enum class GraphicsVariant : uint8_t {
  kExtended,     // extended graphics fitted and switched on (DIP switch 1-8 on)
  kNoExtended,   // no extended graphics function at all
  kSwitchedOff,  // fitted, but DIP switch 1-8 is off
};

struct MachineSettings {
  std::vector<DriveMapping> drives;
  GraphicsVariant graphics = GraphicsVariant::kExtended;
  bool mouse_installed = true;
  std::vector<DirectoryMount> mounts{};  // laid over the drives' directories
};

// Thrown by idle() when the host switches the machine off (window closed, script used up,
// SIGTERM). It unwinds through the program to the front end.
struct PowerOff : std::runtime_error {
  PowerOff() : std::runtime_error("machine powered off") {}
};

// Thrown by INT 21h function 4Ch: the program's process ends with this status.
struct ProcessExit : std::runtime_error {
  explicit ProcessExit(uint8_t exit_status)
      : std::runtime_error("process ended"), status(exit_status) {}
  uint8_t status;
};

class Machine;

// The front end's side of idle(): deliver input, let time pass, present a frame. May throw
// PowerOff.
class Host {
 public:
  virtual ~Host() = default;
  virtual void pump(Machine& machine) = 0;
};

class Machine {
 public:
  // An interrupt handler the program installs; it answers AL (the critical-error action).
  using InterruptHandler = std::function<uint8_t()>;

  Machine(const MachineSettings& settings, Clock& clock);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Powers the machine off and on again: every device, the memory, the vectors and the ports as
  // a machine freshly built with the same settings has them; the clock and the host stay. Layers
  // built over the machine hold places in its memory and must be built again. Made for the fuzz
  // harnesses, which run one machine for every input instead of building one each time.
  void reset();

  // Without a host, idle() lets a pending timer expire on a virtual clock and otherwise powers
  // off, since no input can ever arrive.
  void setHost(Host* host) { host_ = host; }
  void idle();
  uint64_t idleCount() const { return idle_count_; }

  // I/O ports the program writes: interrupt mask (02h), I/O wait (5Fh), mode flip-flops
  // (68h, 6Ah), GRCG (7Ch, 7Eh), graphic GDC (A0h parameters, A2h commands), display and access
  // page (A4h, A6h), palette (A8h-AEh), EGC (4A0h-4AEh, accepted and ignored).
  void out8(uint16_t port, uint8_t value);
  void out16(uint16_t port, uint16_t value);
  uint8_t in8(uint16_t port);
  uint8_t interruptMask() const { return interrupt_mask_; }

  // INT 18h function 00h: waits, idling, until a key is in the buffer, then takes it.
  KeyEntry readKey();

  // INT 21h 25h / 35h. Vectors 05h (COPY), 23h (break) and 24h (critical error) are the ones
  // the program sets; the machine calls them when those events happen.
  void setVector(uint8_t number, InterruptHandler handler);
  const InterruptHandler& vector(uint8_t number) const { return vectors_[number]; }
  // The host reports STOP or CTRL+C (INT 23h) and COPY (INT 05h) as they go down.
  void raiseBreak();
  void raiseCopy();
  // INT 21h 4Ch.
  [[noreturn]] void endProcess(uint8_t status);

  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  TextVram& textVram() { return text_vram_; }
  const TextVram& textVram() const { return text_vram_; }
  GraphicsVram& graphicsVram() { return graphics_vram_; }
  const GraphicsVram& graphicsVram() const { return graphics_vram_; }
  Keyboard& keyboard() { return keyboard_; }
  const Keyboard& keyboard() const { return keyboard_; }
  MouseDriver& mouse() { return mouse_; }
  const MouseDriver& mouse() const { return mouse_; }
  Buzzer& buzzer() { return buzzer_; }
  const Buzzer& buzzer() const { return buzzer_; }
  IntervalTimer& intervalTimer() { return interval_timer_; }
  const IntervalTimer& intervalTimer() const { return interval_timer_; }
  PrinterPort& printer() { return printer_; }
  const PrinterPort& printer() const { return printer_; }
  const CharacterGenerator& characterGenerator() const { return character_generator_; }
  DosFileSystem& dos() { return *dos_; }
  DosConsole& dosConsole() { return dos_console_; }
  const Clock& clock() const { return clock_; }

 private:
  void seedBiosArea(GraphicsVariant variant);
  uint8_t criticalError();
  void powerOn();

  MachineSettings settings_;
  Clock& clock_;
  Host* host_ = nullptr;
  uint64_t idle_count_ = 0;
  Memory memory_;
  TextVram text_vram_;
  GraphicsVram graphics_vram_;
  Keyboard keyboard_{memory_};
  MouseDriver mouse_;
  Buzzer buzzer_{clock_};
  IntervalTimer interval_timer_{clock_};
  PrinterPort printer_;
  CharacterGenerator character_generator_;
  DosConsole dos_console_{text_vram_};
  std::unique_ptr<DosFileSystem> dos_;
  std::array<InterruptHandler, 256> vectors_{};
  uint8_t interrupt_mask_ = 0;
  uint8_t mode_flip_flops_ = 0;
  uint8_t gdc_status_reads_ = 0;
};

}  // namespace yomitas::platform
