// CP932 (Microsoft's Shift-JIS), the host edge's character set, through tables of our own built
// at compile time: a character to its bytes, a code back to its character, and UTF-8 text to
// CP932 as a whole. Nothing here allocates but utf8ToCp932's result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yomitas::platform {

// The bytes of one character: one (ASCII, half-width katakana, and the yen sign and overline as
// 5Ch and 7Eh), two (a lead and a trail byte), or none for a tag character, which the
// conversion drops.
struct Cp932Code {
  std::array<uint8_t, 2> bytes{};
  std::size_t size = 0;

  std::string_view text() const { return {reinterpret_cast<const char*>(bytes.data()), size}; }
};

// Nothing when CP932 has no code for the character.
std::optional<Cp932Code> cp932Encode(char32_t code_point);
// The character of a two-byte code; nothing when the pair is none.
std::optional<char32_t> cp932DecodePair(uint8_t lead, uint8_t trail);
// The character of a one-byte code; nothing for a lead byte or a byte CP932 leaves unused.
std::optional<char32_t> cp932DecodeByte(uint8_t byte);

// One character of UTF-8 text and how many bytes it takes.
struct Utf8Char {
  char32_t code_point = 0;
  std::size_t bytes = 0;
};
// The character starting at byte `at`; nothing when the bytes there are not valid UTF-8 (an
// overlong form, a surrogate, a code point past 10FFFFh, a sequence cut short).
std::optional<Utf8Char> decodeUtf8Char(std::string_view text, std::size_t at);

// The whole text in CP932; nothing when it is not valid UTF-8 or holds a character CP932 lacks.
std::optional<std::string> utf8ToCp932(std::string_view utf8);

}  // namespace yomitas::platform
