// Shift-JIS at the host edge: UTF-8 text from the host (a key script, an input method) into the
// bytes the program reads, and the screen's JIS characters back into UTF-8 for the text dumps.
// The conversion is Microsoft's CP932, through the program's own tables (platform/cp932.h), so a
// converter holds nothing and costs nothing to make.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace yomitas::host {

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, char32_t code_point);

// The code points of a UTF-8 text, or nothing when it is not valid UTF-8; bad_at then receives
// the byte offset of the sequence that failed.
std::optional<std::u32string> decodeUtf8(std::string_view text, std::size_t& bad_at);

class ShiftJisConverter;

// A host file or folder name as UTF-8 text: the name itself when it is UTF-8; else, read as
// Shift-JIS when every byte of it is (as names copied from an old disk are); else its UTF-8
// sequences kept and each other byte shown as U+FFFD.
std::string hostNameText(std::string_view bytes, ShiftJisConverter& converter);

// A host path as UTF-8 text, each name between its slashes read as hostNameText reads it, so that
// a folder named in Shift-JIS beneath one named in UTF-8 reads right.
std::string hostPathText(std::string_view bytes, ShiftJisConverter& converter);

// A name in the program's DOS layer, which is Shift-JIS, as UTF-8 text: each byte or pair that is
// not Shift-JIS shown as U+FFFD.
std::string dosNameText(std::string_view bytes, ShiftJisConverter& converter);

class ShiftJisConverter {
 public:
  // The bytes a PC-98 front-end processor would put in the key buffer for one character: one
  // byte for ASCII, the yen sign and half-width katakana, a lead and trail byte for the rest of
  // JIS X 0208. Empty when the character has no Shift-JIS code.
  std::vector<uint8_t> bytesFor(char32_t code_point) const;

  // The UTF-8 text of one Shift-JIS character (two bytes), or nothing when it does not convert.
  std::optional<std::string> utf8For(uint8_t lead, uint8_t trail) const;
};

}  // namespace yomitas::host
