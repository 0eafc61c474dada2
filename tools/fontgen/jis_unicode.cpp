// iconv converts into UTF-32LE, one character of four bytes; anything else (an error, a pair that
// yields two characters) counts as no character.
#include "jis_unicode.h"

#include <array>
#include <stdexcept>

#include "platform/sjis.h"

namespace yomitas::fontgen {
namespace {

// Turns a two-byte JIS code into one Unicode character by asking two iconv converters in turn, the
// second only when the first yields 0. The constructor opens both descriptors and the destructor
// closes them, so one object serves many conversions.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

bool privateUse(char32_t c) {
  return c >= 0xE000 && c <= 0xF8FF;
}

}  // namespace

JisToUnicode::JisToUnicode() : from_euc_jp_(open("EUC-JP")), from_cp932_(kNoConverter) {
  try {
    from_cp932_ = open("CP932");
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the first descriptor
    // has to be closed here.
    iconv_close(from_euc_jp_);
    throw;
  }
}

JisToUnicode::~JisToUnicode() {
  iconv_close(from_euc_jp_);
  iconv_close(from_cp932_);
}

iconv_t JisToUnicode::open(const char* from) {
  const iconv_t converter = iconv_open("UTF-32LE", from);
  if (converter == kNoConverter) {
    throw std::runtime_error(std::string("iconv cannot convert from ") + from);
  }
  return converter;
}

char32_t JisToUnicode::convert(int j1, int j2) {
  const char32_t c =
      convertPair(from_euc_jp_, static_cast<uint8_t>(j1 | 0x80), static_cast<uint8_t>(j2 | 0x80));
  if (c != 0) {
    return c;
  }
  // For example, 2D21h becomes 8740h in Shift JIS, passed on as lead byte 87h and trail byte 40h.
  const uint16_t sjis = platform::jisToSjis(static_cast<uint16_t>(j1 << 8 | j2));
  const char32_t nec =
      convertPair(from_cp932_, static_cast<uint8_t>(sjis >> 8), static_cast<uint8_t>(sjis & 0xFF));
  return privateUse(nec) ? 0 : nec;
}

char32_t JisToUnicode::convertPair(iconv_t converter, uint8_t first, uint8_t second) {
  std::array<char, 2> in{static_cast<char>(first), static_cast<char>(second)};
  // Room for two characters, so that a pair yielding two shows up as 8 bytes written and is
  // rejected by the length test.
  std::array<unsigned char, 8> out{};
  char* in_at = in.data();
  char* out_at = reinterpret_cast<char*>(out.data());
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for each pair
  const std::size_t result = iconv(converter, &in_at, &in_left, &out_at, &out_left);
  if (result == static_cast<std::size_t>(-1) || in_left != 0 || out.size() - out_left != 4) {
    return 0;
  }
  // Lowest byte first: 42h 30h 00h 00h gives U+3042.
  return char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
}

}  // namespace yomitas::fontgen
