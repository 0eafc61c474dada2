// The build machine's CP932 conversion, read one character at a time: the C library's iconv from
// CP932 to UTF-32LE and back. One object owns both descriptors.
#pragma once

#include <iconv.h>

#include <optional>
#include <string>
#include <string_view>

namespace yomitas::cp932gen {

class IconvCp932 {
 public:
  IconvCp932();  // throws std::runtime_error when the C library has no CP932
  ~IconvCp932();
  IconvCp932(const IconvCp932&) = delete;
  IconvCp932& operator=(const IconvCp932&) = delete;

  // The one character the bytes make, all of them read; nothing for an error, an incomplete
  // code or bytes that make more than one character.
  std::optional<char32_t> decode(std::string_view bytes);

  // The bytes of one character: none for a character the conversion drops, nothing when it
  // refuses the character.
  std::optional<std::string> encode(char32_t code_point);

 private:
  iconv_t from_cp932_;
  iconv_t to_cp932_;
};

}  // namespace yomitas::cp932gen
