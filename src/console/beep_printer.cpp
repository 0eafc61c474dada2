// The buzzer and the printer: conBeep on the machine clock through the BIOS interval timer,
// prnInit, and the printer side of txtWrite (NUL as a blank, each double-byte character
// bracketed by the printer's kanji-mode commands, the line end of the mode).
#include <array>

#include "console/console.h"
#include "platform/sjis.h"

namespace yomitas::console {
namespace {

constexpr uint8_t kPortInterruptMask = 0x02;
constexpr uint8_t kOnlyTimerInterrupt = 0xFE;  // IRQ 0 alone stays enabled

// Below this the buzzer only clicks: it is switched on and straight off again.
constexpr int32_t kShortestTimedBeepMs = 20;

constexpr std::array<uint8_t, 5> kPrinterSetUpKind0 = {0x1B, 0x63, 0x31, 0x1C, 0x42};
constexpr std::array<uint8_t, 4> kKanjiModeOn = {0x1C, 0x42, 0x1B, 0x4B};
constexpr std::array<uint8_t, 4> kKanjiModeOff = {0x1B, 0x48, 0x1C, 0x41};

}  // namespace

void Console::conBeep(int32_t ms) {
  // Keyboard, mouse and every other interrupt wait until the sound is over.
  const uint8_t saved_mask = machine_.in8(kPortInterruptMask);
  machine_.out8(kPortInterruptMask, kOnlyTimerInterrupt);
  machine_.buzzer().on();
  if (ms >= kShortestTimedBeepMs) {
    // The timer counts 10 ms units in a 16-bit register.
    const auto count_10ms = static_cast<uint16_t>(ms / 10);
    beep_over_ = false;
    machine_.intervalTimer().start(count_10ms, [this] { beep_over_ = true; });
    while (!beep_over_) {
      machine_.idle();
    }
  }
  machine_.out8(kPortInterruptMask, saved_mask);
  machine_.buzzer().off();
}

void Console::prnInit(int32_t kind) {
  auto& printer = machine_.printer();
  printer.initialise();
  // Kind 0 (the hard copy's) is the only set-up sequence this program has.
  if (kind == 0) {
    for (const uint8_t byte : kPrinterSetUpKind0) {
      printer.send(byte);
    }
  }
}

void Console::printText(TextView text, int32_t mode) {
  auto& printer = machine_.printer();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const uint8_t byte = text[i];
    if (byte == 0x00) {
      printer.send(0x20);
    } else if (platform::isSjisLead(byte) && i + 1 < text.size()) {
      const uint16_t jis = platform::sjisToJis(byte, text[i + 1]);
      ++i;
      for (const uint8_t command : kKanjiModeOn) {
        printer.send(command);
      }
      printer.send(static_cast<uint8_t>(jis >> 8));
      printer.send(static_cast<uint8_t>(jis & 0xFF));
      for (const uint8_t command : kKanjiModeOff) {
        printer.send(command);
      }
    } else {
      // Any other byte, and a lead byte that ends the text, goes out unchanged.
      printer.send(byte);
    }
  }
  if (mode == 1) {
    printer.send(0x0D);
  } else if (mode == 2) {
    printer.send(0x0D);
    printer.send(0x0A);
  } else {
    printer.send(0x00);
  }
}

}  // namespace yomitas::console
