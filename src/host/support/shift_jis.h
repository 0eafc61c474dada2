// Shift-JIS at the host edge: UTF-8 text from the host (a key script, an input method) into the
// bytes the program reads, and the screen's JIS characters back into UTF-8 for the text dumps.
// The conversion tables are glibc iconv's CP932; one converter owns its two iconv descriptors.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <iconv.h>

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
  // The C library's tables are opened at the first character that needs them (most text is
  // ASCII, and opening them costs a tenth of a short run); that call throws HostError when the C
  // library has none.
  ShiftJisConverter();
  ~ShiftJisConverter();
  ShiftJisConverter(const ShiftJisConverter&) = delete;
  ShiftJisConverter& operator=(const ShiftJisConverter&) = delete;

  // The bytes a PC-98 front-end processor would put in the key buffer for one character: one
  // byte for ASCII, the yen sign and half-width katakana, a lead and trail byte for the rest of
  // JIS X 0208. Empty when the character has no Shift-JIS code.
  std::vector<uint8_t> bytesFor(char32_t code_point);

  // The UTF-8 text of one Shift-JIS character (two bytes), or nothing when it does not convert.
  std::optional<std::string> utf8For(uint8_t lead, uint8_t trail);

 private:
  void closeAll();
  // The descriptor, opened from `from` to `to` when it is not yet.
  static iconv_t opened(iconv_t& descriptor, const char* to, const char* from);

  // iconv_open's failure value, (iconv_t)-1, marks a converter not opened.
  iconv_t to_sjis_ = reinterpret_cast<iconv_t>(-1);    // NOLINT(performance-no-int-to-ptr)
  iconv_t from_sjis_ = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
};

}  // namespace yomitas::host
