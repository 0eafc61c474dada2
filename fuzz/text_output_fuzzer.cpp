// Bytes into txtWrite and txtPrint at any row, column and text window (and now and then to the
// printer), after conStart as the program begins. Beyond not crashing it checks after each call:
//  - txtPrint never scrolls: no row changes but the one it was given; a one-byte text that fits
//    in that row reads back cell for cell in the positioned attribute (a round trip);
//  - txtWrite from a cursor inside a window on the screen keeps the cursor at or above the
//    window's bottom row, changes no row above the cursor or the window or below both, and a
//    one-byte text that fits in the cursor's row reads back cell for cell;
//  - while the output device is the printer the text screen does not change.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "fuzz_input.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "reset_after_run.h"

namespace {

using yomitas::console::Console;
using yomitas::fuzz::FuzzInput;
using yomitas::platform::TextVram;

constexpr int kMaxCalls = 48;
constexpr int kRows = TextVram::kRows;
constexpr int kColumns = TextVram::kColumns;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "text_output: %s\n", what);
    std::abort();
  }
}

// Mostly a row or column near the screen, now and then any 32-bit value.
int32_t position(FuzzInput& in) {
  const uint8_t kind = in.byte();
  return kind >= 0xF0 ? in.int32() : static_cast<int32_t>(kind % 90) - 3;
}

// A copy of both text planes, taken whole (a cell at a time would cost more than the call).
struct Screen {
  std::array<uint8_t, TextVram::kPlaneBytes> chars;
  std::array<uint8_t, TextVram::kPlaneBytes> attrs;

  explicit Screen(const TextVram& vram)
      : chars(vram.characterPlane()), attrs(vram.attributePlane()) {}
  bool rowEqual(const Screen& other, int row) const {
    const auto from = static_cast<std::size_t>(row * kColumns * 2);
    constexpr std::size_t kRowBytes = kColumns * 2;
    return std::memcmp(chars.data() + from, other.chars.data() + from, kRowBytes) == 0 &&
           std::memcmp(attrs.data() + from, other.attrs.data() + from, kRowBytes) == 0;
  }
  bool operator==(const Screen&) const = default;
};

bool oneByteText(std::span<const uint8_t> text) {
  return std::none_of(text.begin(), text.end(), yomitas::platform::isSjisLead);
}

// The cells from (row, column) hold the text's bytes in the attribute.
bool readsBack(const TextVram& vram, int row, int column, std::span<const uint8_t> text,
               uint16_t attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = row * kColumns + column + static_cast<int>(i);
    if (vram.charWord(cell) != text[i] || vram.attrWord(cell) != attribute) {
      return false;
    }
  }
  return true;
}

void print(Console& console, const TextVram& vram, FuzzInput& in) {
  const int32_t row = position(in);
  const int32_t column = position(in);
  const int32_t colour = in.byte();
  const int32_t bits = in.byte();
  const auto text = in.bytes(in.between(0, 90));
  const Screen before(vram);
  console.txtPrint(row, column, text, colour, bits);
  const Screen after(vram);
  // Rows and columns far off the screen wrap in 16 bits, as the program's arithmetic did.
  const int held_row = yomitas::console::heldFromOneBased(row);
  const int held_column = yomitas::console::heldFromOneBased(column);
  for (int r = 0; r < kRows; ++r) {
    check(r == held_row || before.rowEqual(after, r), "txtPrint changed another row");
  }
  const bool fits = held_row >= 0 && held_row < kRows && held_column >= 0 &&
                    held_column + static_cast<int>(text.size()) <= kColumns;
  if (fits && oneByteText(text)) {
    check(readsBack(vram, held_row, held_column, text, console.state().positioned.value),
          "txtPrint's text does not read back");
  }
}

void write(Console& console, const TextVram& vram, FuzzInput& in) {
  const int32_t mode = in.between(0, 3);
  const auto text = in.bytes(in.between(0, 200));
  const auto& state = console.state();
  const auto& window = state.window;
  const int start_row = state.cursor_row;
  const int start_column = state.cursor_column;
  const bool sane_window = window.top >= 0 && window.top <= window.bottom &&
                           window.bottom < kRows && window.left >= 0 &&
                           window.left <= window.right && window.right < kColumns;
  const bool in_window = sane_window && start_row >= window.top && start_row <= window.bottom &&
                         start_column >= 0 && start_column < kColumns;
  const Screen before(vram);
  console.txtWrite(text, mode);
  const Screen after(vram);
  if (state.output_device != 1) {
    check(before == after, "output to another device changed the screen");
    return;
  }
  if (!in_window) {
    return;
  }
  check(state.cursor_row >= window.top && state.cursor_row <= window.bottom,
        "txtWrite moved the cursor out of the window");
  for (int r = 0; r < kRows; ++r) {
    if (r < window.top || r > window.bottom) {
      check(r == start_row || before.rowEqual(after, r), "txtWrite changed a row outside");
    }
  }
  // The text stays where it was written unless its line ends took the cursor past the window's
  // bottom row, which scrolls it: a text that fills the row to its end wraps, and then mode 2
  // (or, in modes 0 and 3, a cursor left in the last column) ends the line once more.
  const int end_column = start_column + static_cast<int>(text.size());
  const bool wraps = end_column == kColumns;
  const bool ends_after = mode == 2 || (mode != 1 && end_column == kColumns - 1);
  const int line_ends = (wraps ? 1 : 0) + (ends_after ? 1 : 0);
  if (oneByteText(text) && end_column <= kColumns && start_row + line_ends <= window.bottom) {
    check(readsBack(vram, start_row, start_column, text, state.current.value),
          "txtWrite's text does not read back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static yomitas::platform::VirtualClock clock;
  static yomitas::platform::Machine machine(yomitas::platform::MachineSettings{}, clock);
  const yomitas::fuzz::ResetAfterRun reset(machine);
  FuzzInput in(data, size);
  clock = {};
  yomitas::graphics::GraphicsDriver driver(machine);
  Console console(machine, driver);
  console.conStart((in.byte() & 1) != 0 ? 20 : 25);
  const TextVram& vram = machine.textVram();

  for (int call = 0; call < kMaxCalls && !in.empty(); ++call) {
    switch (in.byte() % 8) {
      case 0: {
        const int32_t top = position(in);
        const int32_t bottom = position(in);
        const int32_t left = position(in);
        const int32_t right = position(in);
        console.txtSetWindow(top, bottom, left, right);
        break;
      }
      case 1:
        console.txtLocate(position(in), position(in));
        break;
      case 2:
        console.txtSetColor(static_cast<int8_t>(in.byte()), static_cast<int8_t>(in.byte()));
        break;
      case 3:
        // Mostly the screen; the printer now and then, and a device that is neither.
        console.txtSetDevice(in.byte() < 0xE0 ? 1 : in.between(0, 3));
        break;
      case 4:
      case 5:
        print(console, vram, in);
        break;
      default:
        write(console, vram, in);
        break;
    }
  }
  return 0;
}
