// JIS X 0208 codes to Unicode through glibc's iconv: EUC-JP first (the bytes j1 | 80h, j2 | 80h),
// then Microsoft's code page 932 for the NEC rows that EUC-JP lacks (the special symbols of row
// 13 and the NEC-selected IBM extensions), which the PC-98's kanji ROM also carries.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <string>

namespace yomitas::fontgen {

class JisToUnicode {
 public:
  JisToUnicode();  // throws std::runtime_error when iconv lacks a conversion
  ~JisToUnicode();
  JisToUnicode(const JisToUnicode&) = delete;
  JisToUnicode& operator=(const JisToUnicode&) = delete;

  // The character of JIS code (j1, j2), both 21h..7Eh, or 0 when neither table has one (or only a
  // private-use character, for which no font has a glyph).
  char32_t convert(int j1, int j2);

 private:
  static iconv_t open(const char* from);
  static char32_t convertPair(iconv_t converter, uint8_t first, uint8_t second);

  iconv_t from_euc_jp_;
  iconv_t from_cp932_;
};

}  // namespace yomitas::fontgen
