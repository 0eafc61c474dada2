// Lookups over the generated CP932 tables by binary search; ASCII, the same bytes in both, never
// reaches them.
#include "platform/cp932.h"

#include <algorithm>

#include "platform/cp932_table.h"

namespace yomitas::platform {
namespace {

constexpr char32_t kFirstNonAscii = 0x80;

// Splits a table code by its size: one below 100h is a single byte, and 82A0h becomes the pair
// 82h, A0h.
Cp932Code codeOf(uint16_t code) {
  if (code < 0x100) {
    return {{static_cast<uint8_t>(code), 0}, 1};
  }
  return {{static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)}, 2};
}

// Finds the first run that does not end before the code point, so only its start is left to check.
// The runs must be sorted and must not overlap.
bool dropped(char32_t code_point) {
  const auto run =
      std::lower_bound(cp932::kDropped.begin(), cp932::kDropped.end(), code_point,
                       [](const cp932::DroppedRun& r, char32_t c) { return r.last < c; });
  return run != cp932::kDropped.end() && run->first <= code_point;
}

}  // namespace

// A dropped code point gives a default Cp932Code, not nullopt, so utf8ToCp932 carries on past it;
// nullopt makes the whole conversion fail.
std::optional<Cp932Code> cp932Encode(char32_t code_point) {
  if (code_point < kFirstNonAscii) {
    return codeOf(static_cast<uint16_t>(code_point));
  }
  // Must come before the cast to 16 bits, which would cut 13042h down to 3042h and match another
  // character's row.
  if (code_point > 0xFFFF) {
    return dropped(code_point) ? std::optional<Cp932Code>(Cp932Code{}) : std::nullopt;
  }
  const auto c = static_cast<char16_t>(code_point);
  const auto row = std::lower_bound(
      cp932::kByCodePoint.begin(), cp932::kByCodePoint.end(), c,
      [](const cp932::CodePointRow& r, char16_t wanted) { return r.code_point < wanted; });
  if (row != cp932::kByCodePoint.end() && row->code_point == c) {
    return codeOf(row->code);
  }
  return dropped(code_point) ? std::optional<Cp932Code>(Cp932Code{}) : std::nullopt;
}

std::optional<char32_t> cp932DecodePair(uint8_t lead, uint8_t trail) {
  const auto code = static_cast<uint16_t>(lead << 8 | trail);
  const auto row =
      std::lower_bound(cp932::kByPair.begin(), cp932::kByPair.end(), code,
                       [](const cp932::PairRow& r, uint16_t wanted) { return r.code < wanted; });
  if (row == cp932::kByPair.end() || row->code != code) {
    return std::nullopt;
  }
  return row->code_point;
}

std::optional<char32_t> cp932DecodeByte(uint8_t byte) {
  const char16_t c = cp932::kByByte[byte];
  if (c == cp932::kNoCodePoint) {
    return std::nullopt;
  }
  return c;
}

// The caller must keep at below text.size(), since the lead byte is read unchecked.
std::optional<Utf8Char> decodeUtf8Char(std::string_view text, std::size_t at) {
  const auto lead = static_cast<uint8_t>(text[at]);
  std::size_t extra = 0;
  uint32_t c = 0;
  if (lead < 0x80) {
    return Utf8Char{lead, 1};
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07u;
  } else {
    return std::nullopt;
  }
  // at + extra is the index of the last byte needed: a three-byte lead at 0 in a two-byte text
  // gives 2 >= 2 and is refused.
  if (at + extra >= text.size()) {
    return std::nullopt;
  }
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(text[at + k]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    // For E3 81 82, c goes from 3 to C1h to 3042h.
    c = (c << 6) | (next & 0x3Fu);
  }
  static constexpr std::array<uint32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (C0 80 gives 0, below the 80h that two bytes must reach), surrogates,
  // and values past the end of Unicode.
  if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    return std::nullopt;
  }
  return Utf8Char{static_cast<char32_t>(c), extra + 1};
}

// All or nothing: one malformed sequence or unmappable character discards what was converted so
// far. Empty input gives an empty string.
std::optional<std::string> utf8ToCp932(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());  // CP932 never takes more bytes than UTF-8 for the same text
  for (std::size_t at = 0; at < utf8.size();) {
    const auto c = decodeUtf8Char(utf8, at);
    if (!c) {
      return std::nullopt;
    }
    const auto code = cp932Encode(c->code_point);
    if (!code) {
      return std::nullopt;
    }
    out += code->text();
    at += c->bytes;
  }
  return out;
}

}  // namespace yomitas::platform
