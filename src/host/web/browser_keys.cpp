/*
 * Turns a browser's key code string into a HID usage by searching one constant table from its
 * start. The table is checked while it compiles, so a code or usage entered twice stops the build
 * rather than misdirecting a key at run time. Page's keyEvent looks up both key-down and key-up
 * events here, and drops an event whose code has no row.
 */
#include "host/web/browser_keys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace yomitas::host {
namespace {

// The code views a string literal, which lasts as long as the process, so a row owns and frees
// nothing.
struct CodeUsage {
  std::string_view code;
  HidUsage usage;
};

// The writing-system keys, the function and control keys, the keypad, the Japanese keys and the
// modifiers, in the order of their usages.
constexpr std::array kCodes = std::to_array<CodeUsage>({
    {"KeyA", 0x04},
    {"KeyB", 0x05},
    {"KeyC", 0x06},
    {"KeyD", 0x07},
    {"KeyE", 0x08},
    {"KeyF", 0x09},
    {"KeyG", 0x0A},
    {"KeyH", 0x0B},
    {"KeyI", 0x0C},
    {"KeyJ", 0x0D},
    {"KeyK", 0x0E},
    {"KeyL", 0x0F},
    {"KeyM", 0x10},
    {"KeyN", 0x11},
    {"KeyO", 0x12},
    {"KeyP", 0x13},
    {"KeyQ", 0x14},
    {"KeyR", 0x15},
    {"KeyS", 0x16},
    {"KeyT", 0x17},
    {"KeyU", 0x18},
    {"KeyV", 0x19},
    {"KeyW", 0x1A},
    {"KeyX", 0x1B},
    {"KeyY", 0x1C},
    {"KeyZ", 0x1D},
    {"Digit1", 0x1E},
    {"Digit2", 0x1F},
    {"Digit3", 0x20},
    {"Digit4", 0x21},
    {"Digit5", 0x22},
    {"Digit6", 0x23},
    {"Digit7", 0x24},
    {"Digit8", 0x25},
    {"Digit9", 0x26},
    {"Digit0", 0x27},
    {"Enter", kHidReturn},
    {"Escape", kHidEscape},
    {"Backspace", kHidBackspace},
    {"Tab", kHidTab},
    {"Space", 0x2C},
    {"Minus", 0x2D},
    {"Equal", 0x2E},
    {"BracketLeft", 0x2F},
    {"BracketRight", 0x30},
    {"Backslash", 0x31},
    {"Semicolon", 0x33},
    {"Quote", 0x34},
    {"Backquote", 0x35},
    {"Comma", 0x36},
    {"Period", 0x37},
    {"Slash", 0x38},
    {"CapsLock", 0x39},
    {"F1", kHidF1},
    {"F2", kHidF2},
    {"F3", kHidF3},
    {"F4", kHidF4},
    {"F5", kHidF5},
    {"F6", kHidF6},
    {"F7", kHidF7},
    {"F8", kHidF8},
    {"F9", kHidF9},
    {"F10", kHidF10},
    {"F11", 0x44},
    {"F12", kHidF12},
    {"PrintScreen", kHidPrintScreen},
    {"ScrollLock", 0x47},
    {"Pause", kHidPause},
    {"Insert", kHidInsert},
    {"Home", kHidHome},
    {"PageUp", kHidPageUp},
    {"Delete", kHidDelete},
    {"End", kHidEnd},
    {"PageDown", kHidPageDown},
    {"ArrowRight", kHidRight},
    {"ArrowLeft", kHidLeft},
    {"ArrowDown", kHidDown},
    {"ArrowUp", kHidUp},
    {"NumLock", 0x53},
    {"NumpadDivide", 0x54},
    {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56},
    {"NumpadAdd", 0x57},
    {"NumpadEnter", kHidKeypadEnter},
    {"Numpad1", 0x59},
    {"Numpad2", 0x5A},
    {"Numpad3", 0x5B},
    {"Numpad4", 0x5C},
    {"Numpad5", 0x5D},
    {"Numpad6", 0x5E},
    {"Numpad7", 0x5F},
    {"Numpad8", 0x60},
    {"Numpad9", 0x61},
    {"Numpad0", 0x62},
    {"NumpadDecimal", 0x63},
    {"IntlBackslash", 0x64},
    {"ContextMenu", 0x65},
    {"NumpadEqual", 0x67},
    {"IntlRo", 0x87},
    {"KanaMode", 0x88},
    {"IntlYen", 0x89},
    {"Convert", kHidInternational4},
    {"NonConvert", kHidInternational5},
    {"Lang1", 0x90},
    {"Lang2", 0x91},
    {"ControlLeft", kHidLeftCtrl},
    {"ShiftLeft", kHidLeftShift},
    {"AltLeft", 0xE2},
    {"MetaLeft", 0xE3},
    {"ControlRight", kHidRightCtrl},
    {"ShiftRight", kHidRightShift},
    {"AltRight", 0xE6},
    {"MetaRight", 0xE7},
});

// Usages are compared as well as codes: a repeated code would leave its second row unreachable,
// and a repeated usage would make two physical keys look like one to whatever receives it.
constexpr bool eachCodeOnce() {
  for (std::size_t i = 0; i < kCodes.size(); ++i) {
    // Starting at i + 1 compares each pair once and no row with itself: three rows give 0-1, 0-2
    // and 1-2.
    for (std::size_t j = i + 1; j < kCodes.size(); ++j) {
      if (kCodes[i].code == kCodes[j].code || kCodes[i].usage == kCodes[j].usage) {
        return false;
      }
    }
  }
  return true;
}
static_assert(eachCodeOnce(), "a code or a usage is in kCodes twice");

}  // namespace

// The match is exact and case-sensitive: "KeyA" gives 0x04, while "keya" and an empty code give
// nothing.
std::optional<HidUsage> hidUsageOfCode(std::string_view code) {
  // The pointer type compiles only where the iterator of std::array is a plain pointer.
  const auto* found = std::find_if(kCodes.begin(), kCodes.end(),
                                   [code](const CodeUsage& row) { return row.code == code; });
  // The end iterator points at no row, so it must be ruled out before usage is read.
  if (found == kCodes.end()) {
    return std::nullopt;
  }
  return found->usage;
}

}  // namespace yomitas::host
