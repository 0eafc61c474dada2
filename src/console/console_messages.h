// The '$'-terminated strings the console writes through DOS function 09h: the PC-98 escape
// sequences for the line mode and the function-key line, and the machine test's refusal
// messages (Shift-JIS, written as byte escapes; the text is in the comment above each).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace yomitas::console::messages {

// The bytes of a literal with its terminating NUL turned into the '$' that function 09h stops at.
template <std::size_t M>
consteval std::array<uint8_t, M> dosString(const char (&literal)[M]) {
  std::array<uint8_t, M> bytes{};
  for (std::size_t i = 0; i + 1 < M; ++i) {
    bytes[i] = static_cast<uint8_t>(literal[i]);
  }
  bytes[M - 1] = '$';
  return bytes;
}

inline constexpr auto kTwentyLines = dosString("\x1B[>3h");
inline constexpr auto kTwentyFiveLines = dosString("\x1B[>3l");
inline constexpr auto kHideKeyLine = dosString("\x1B[>1h");
inline constexpr auto kShowKeyLine = dosString("\x1B[>1l");

// CR LF, then yellow text.
inline constexpr auto kRefusalStart = dosString("\r\n\x1B[33m");

// "このプログラムは拡張グラフィック機能を使用します." CR LF
inline constexpr auto kUsesExtendedGraphics = dosString(
    "\x82\xB1\x82\xCC\x83\x76\x83\x8D\x83\x4F\x83\x89\x83\x80\x82\xCD"
    "\x8A\x67\x92\xA3\x83\x4F\x83\x89\x83\x74\x83\x42\x83\x62\x83\x4E"
    "\x8B\x40\x94\x5C\x82\xF0\x8E\x67\x97\x70\x82\xB5\x82\xDC\x82\xB7"
    "\x2E\r\n");

// "この機種・動作状況では使用できません." CR LF, back to normal text.
inline constexpr auto kNotOnThisMachine = dosString(
    "\x82\xB1\x82\xCC\x8B\x40\x8E\xED\x81\x45\x93\xAE\x8D\xEC\x8F\xF3"
    "\x8B\xB5\x82\xC5\x82\xCD\x8E\x67\x97\x70\x82\xC5\x82\xAB\x82\xDC"
    "\x82\xB9\x82\xF1\x2E\r\n\x1B[m");

// "ディップSW1-8をONにして，システムを再起動して下さい." CR LF, back to normal text.
inline constexpr auto kSetDipSwitch = dosString(
    "\x83\x66\x83\x42\x83\x62\x83\x76\x53\x57\x31\x2D\x38\x82\xF0\x4F"
    "\x4E\x82\xC9\x82\xB5\x82\xC4\x81\x43\x83\x56\x83\x58\x83\x65\x83"
    "\x80\x82\xF0\x8D\xC4\x8B\x4E\x93\xAE\x82\xB5\x82\xC4\x89\xBA\x82"
    "\xB3\x82\xA2\x2E\r\n\x1B[m");

}  // namespace yomitas::console::messages
