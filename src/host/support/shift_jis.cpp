#include "host/support/shift_jis.h"

#include <algorithm>
#include <array>

#include "platform/cp932.h"
#include "platform/sjis.h"

namespace yomitas::host {

// U+3042 takes the three-byte branch: 3042h >> 12 is 3, giving E3h, the middle six bits are 1,
// giving 81h, and the low six are 2, giving 82h. The code point is not checked for surrogates or
// an upper limit.
void appendUtf8(std::string& out, char32_t code_point) {
  const auto c = static_cast<uint32_t>(code_point);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::optional<std::u32string> decodeUtf8(std::string_view text, std::size_t& bad_at) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = platform::decodeUtf8Char(text, i);
    if (!c) {
      bad_at = i;
      return std::nullopt;
    }
    out.push_back(c->code_point);
    i += c->bytes;
  }
  return out;
}

namespace {

constexpr std::string_view kReplacement = "\uFFFD";

// bytes read as Shift-JIS: ASCII as it is, half-width katakana, and the pairs the C library's
// CP932 table has. A byte that is none of those, or begins a pair the table has not, is U+FFFD
// with replace, and ends the reading without it.
std::optional<std::string> shiftJisText(std::string_view bytes, ShiftJisConverter& converter,
                                        bool replace) {
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = static_cast<uint8_t>(bytes[k]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
      continue;
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
      appendUtf8(text, U'\uFF61' + (byte - 0xA1));
      continue;
    }
    std::optional<std::string> pair;
    if (platform::isSjisLead(byte) && k + 1 < bytes.size()) {
      pair = converter.utf8For(byte, static_cast<uint8_t>(bytes[k + 1]));
    }
    if (pair) {
      text += *pair;
      ++k;
    } else if (replace) {
      text += kReplacement;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// The length of the UTF-8 sequence at the start of bytes, or 0 when none begins there.
std::size_t utf8SequenceAt(std::string_view bytes) {
  constexpr std::size_t kLongestSequence = 4;
  for (std::size_t length = 1; length <= std::min(kLongestSequence, bytes.size()); ++length) {
    std::size_t bad_at = 0;
    if (decodeUtf8(bytes.substr(0, length), bad_at)) {
      return length;
    }
  }
  return 0;
}

}  // namespace

std::string hostNameText(std::string_view bytes, ShiftJisConverter& converter) {
  std::size_t bad_at = 0;
  if (decodeUtf8(bytes, bad_at)) {
    return std::string(bytes);
  }
  if (auto text = shiftJisText(bytes, converter, false)) {
    return *std::move(text);
  }
  std::string text;
  while (!bytes.empty()) {
    const std::size_t length = utf8SequenceAt(bytes);
    if (length == 0) {
      text += kReplacement;
      bytes.remove_prefix(1);
    } else {
      text += bytes.substr(0, length);
      bytes.remove_prefix(length);
    }
  }
  return text;
}

std::string hostPathText(std::string_view bytes, ShiftJisConverter& converter) {
  std::string text;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = bytes.find('/', start);
    text += hostNameText(bytes.substr(start, slash - start), converter);
    if (slash == std::string_view::npos) {
      return text;
    }
    text.push_back('/');
    start = slash + 1;
  }
}

std::string dosNameText(std::string_view bytes, ShiftJisConverter& converter) {
  return *shiftJisText(bytes, converter, true);
}

std::vector<uint8_t> ShiftJisConverter::bytesFor(char32_t code_point) const {
  if (code_point >= 0x20 && code_point <= 0x7E) {
    return {static_cast<uint8_t>(code_point)};
  }
  if (code_point == U'\u00A5') {
    return {0x5C};  // the yen sign is the one-byte code the backslash key types
  }
  if (code_point == U'\u203E') {
    return {0x7E};
  }
  if (code_point >= U'\uFF61' && code_point <= U'\uFF9F') {
    return {static_cast<uint8_t>(0xA1 + (code_point - U'\uFF61'))};
  }
  // Other one-byte codes (the control characters) are not typed as characters.
  const auto code = platform::cp932Encode(code_point);
  if (!code || code->size != 2) {
    return {};
  }
  return {code->bytes[0], code->bytes[1]};
}

std::optional<std::string> ShiftJisConverter::utf8For(uint8_t lead, uint8_t trail) const {
  std::string utf8;
  if (platform::isSjisLead(lead)) {
    const auto c = platform::cp932DecodePair(lead, trail);
    if (!c) {
      return std::nullopt;
    }
    appendUtf8(utf8, *c);
    return utf8;
  }
  // Two bytes that do not start a pair are read as two one-byte codes, each of which must be a
  // character by itself.
  const auto first = platform::cp932DecodeByte(lead);
  const auto second = platform::cp932DecodeByte(trail);
  if (!first || !second) {
    return std::nullopt;
  }
  appendUtf8(utf8, *first);
  appendUtf8(utf8, *second);
  return utf8;
}

}  // namespace yomitas::host
