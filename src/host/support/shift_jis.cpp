#include "host/support/shift_jis.h"

#include "platform/cp932.h"
#include "platform/sjis.h"

namespace yomitas::host {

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
