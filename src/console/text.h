// Fixed-length Shift-JIS texts as every layer of the program holds them: a TextView is a span of
// bytes with its declared length, a FixedText<N> owns N bytes, blank-padded. The three text
// utilities of the console layer (txtLength, txtIsLead, txtFixNumber) work on them; they keep no
// state, so they are free functions that any layer may call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace yomitas::console {

using TextView = std::span<const uint8_t>;
using MutableText = std::span<uint8_t>;

// The byte texts are padded with.
inline constexpr uint8_t kBlank = 0x20;

template <std::size_t N>
class FixedText {
 public:
  static constexpr std::size_t kLength = N;

  // All blanks.
  constexpr FixedText() { bytes_.fill(0x20); }

  // The bytes of a string literal (Shift-JIS written as escapes), blank-padded to N.
  template <std::size_t M>
  constexpr FixedText(const char (&literal)[M]) {  // implicit, like a literal
    static_assert(M - 1 <= N, "the literal does not fit the text");
    bytes_.fill(0x20);
    for (std::size_t i = 0; i + 1 < M; ++i) {
      bytes_[i] = static_cast<uint8_t>(literal[i]);
    }
  }

  // The first N bytes of another text, blank-padded when it is shorter.
  static constexpr FixedText copyOf(TextView text) {
    FixedText result;
    for (std::size_t i = 0; i < N && i < text.size(); ++i) {
      result.bytes_[i] = text[i];
    }
    return result;
  }

  constexpr TextView view() const { return TextView(bytes_); }
  // Passes as a text to every operation that takes one.
  constexpr operator TextView() const { return view(); }
  constexpr MutableText bytes() { return MutableText(bytes_); }
  constexpr uint8_t operator[](std::size_t i) const { return bytes_[i]; }
  constexpr uint8_t& operator[](std::size_t i) { return bytes_[i]; }
  static constexpr std::size_t size() { return N; }

  friend constexpr bool operator==(const FixedText&, const FixedText&) = default;

 private:
  std::array<uint8_t, N> bytes_{};
};

// A literal's text is exactly as long as the literal.
template <std::size_t M>
FixedText(const char (&)[M]) -> FixedText<M - 1>;

// The declared length less trailing blanks (20h) and NUL bytes; 0 for an all-blank text.
int32_t txtLength(TextView text);

// result := 1 if the first byte is a Shift-JIS lead byte (81h-9Fh, E0h-FCh), else 0. An empty
// text has no first byte and gives 0.
void txtIsLead(TextView text, int32_t& result);

// Repairs a number formatted with a fraction but no digit before the point: " .50" becomes
// "0.50" and " -.50" becomes "-0.50". Only a text that starts with a blank is looked at.
void txtFixNumber(MutableText text);

// The copy of a text that goes to MS-DOS: its txtLength bytes followed by NULs over the whole
// work area. A text that leaves no room for the NUL is refused (false, work untouched) rather
// than cut short, which could name some other file.
bool toDosWorkArea(TextView text, MutableText work);

}  // namespace yomitas::console
