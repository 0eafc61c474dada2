// Text at the host edge: UTF-8 from a key script or an input method into the bytes a PC-98
// front-end processor puts in the key buffer, and a Shift-JIS pair of the screen back into UTF-8;
// and the UTF-8 reader that names the byte where a malformed text goes wrong.
#include "host/support/shift_jis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace yomitas::host {
namespace {

std::string hex(const std::vector<uint8_t>& bytes) {
  std::string out;
  for (const uint8_t byte : bytes) {
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
    out += ' ';
  }
  return out;
}

TEST(ShiftJis, EachCharacterGivesTheBytesAFrontEndProcessorTypes) {
  struct Case {
    char32_t code_point;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {U'A', {0x41}},
      {U' ', {0x20}},
      {U'\\', {0x5C}},
      {U'~', {0x7E}},
      {U'\u00A5', {0x5C}},        // ¥, the one-byte code of the key that types it
      {U'\u203E', {0x7E}},        // ‾, the overline JIS X 0201 has where ASCII has the tilde
      {U'\uFF61', {0xA1}},        // ｡, the first half-width katakana
      {U'\uFF76', {0xB6}},        // ｶ
      {U'\uFF9F', {0xDF}},        // ﾟ, the last
      {U'\u3000', {0x81, 0x40}},  // the ideographic space
      {U'\u3042', {0x82, 0xA0}},  // あ
      {U'\u30A2', {0x83, 0x41}},  // ア
      {U'\u6F22', {0x8A, 0xBF}},  // 漢
      {U'\u6F3E', {0xE0, 0x40}},  // 漾, under the second range of lead bytes
      {U'\uFF3C', {0x81, 0x5F}},  // ＼, the full-width backslash
      {U'\u2460', {0x87, 0x40}},  // ①, of NEC's row 13
      // No Shift-JIS code, or none the key buffer takes as one character.
      {U'\u00E9', {}},  // é
      {U'\U0001F600', {}},
      {U'\u0007', {}},  // a control character
      {U'\uFF60', {}},  // just below the half-width katakana
  };
  ShiftJisConverter converter;
  for (const Case& c : cases) {
    EXPECT_EQ(hex(converter.bytesFor(c.code_point)), hex(c.bytes))
        << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

TEST(ShiftJis, APairOfTheScreenReadsBackAsItsUtf8Character) {
  struct Case {
    uint8_t lead;
    uint8_t trail;
    std::optional<std::string> utf8;
  };
  const Case cases[] = {
      {0x81, 0x40, "\u3000"},     {0x82, 0xA0, "あ"}, {0x8A, 0xBF, "漢"},
      {0xE0, 0x40, "漾"},         {0x87, 0x40, "①"},  {0x81, 0x8F, "￥"},  // the full-width yen
      {0x85, 0x40, std::nullopt},  // a row with no characters
      {0x82, 0x20, std::nullopt},  // no trail byte
  };
  ShiftJisConverter converter;
  for (const Case& c : cases) {
    EXPECT_EQ(converter.utf8For(c.lead, c.trail), c.utf8)
        << std::hex << static_cast<int>(c.lead) << " " << static_cast<int>(c.trail);
  }
}

TEST(ShiftJis, Utf8OfEachLengthDecodesToTheCodePointsItWasMadeFrom) {
  struct Case {
    char32_t code_point;
    std::size_t length;
  };
  const Case cases[] = {{U'\0', 1},     {U'\x7F', 1},   {U'\u0080', 2},     {U'\u07FF', 2},
                        {U'\u0800', 3}, {U'\uFFFF', 3}, {U'\U00010000', 4}, {U'\U0010FFFF', 4}};
  for (const Case& c : cases) {
    std::string utf8 = "a";
    appendUtf8(utf8, c.code_point);
    EXPECT_EQ(utf8.size(), 1 + c.length) << std::hex << static_cast<uint32_t>(c.code_point);
    std::size_t bad_at = 99;
    EXPECT_EQ(decodeUtf8(utf8, bad_at), (std::u32string{U'a', c.code_point}))
        << std::hex << static_cast<uint32_t>(c.code_point);
  }
  std::size_t bad_at = 99;
  EXPECT_EQ(decodeUtf8("ｶﾅ漢字", bad_at), std::u32string(U"ｶﾅ漢字"));
  EXPECT_EQ(decodeUtf8("", bad_at), std::u32string());
}

TEST(ShiftJis, MalformedUtf8IsRefusedAtTheOffsetOfTheSequenceThatFails) {
  struct Case {
    std::string_view text;
    std::size_t bad_at;
    const char* what;
  };
  const Case cases[] = {
      {"ab\x80", 2, "a continuation byte alone"},
      {"a\xC3", 1, "a sequence cut short by the end"},
      {"a\xE6\xBCX", 1, "a sequence cut short by a character"},
      {"\xC0\x80", 0, "an overlong two-byte NUL"},
      {"x\xE0\x80\xAF", 1, "an overlong three-byte slash"},
      {"xy\xED\xA0\x80", 2, "a surrogate"},
      {"\xF4\x90\x80\x80", 0, "above U+10FFFF"},
      {"abc\xF8\x88\x80\x80\x80", 3, "a five-byte lead"},
      {"\xE6\xBC\xA2\xFF", 3, "FFh after a whole character"},
  };
  for (const Case& c : cases) {
    std::size_t bad_at = 99;
    EXPECT_EQ(decodeUtf8(c.text, bad_at), std::nullopt) << c.what;
    EXPECT_EQ(bad_at, c.bad_at) << c.what;
  }
}

// Host names: UTF-8 as it is; else Shift-JIS when the whole name is; else U+FFFD for each byte
// that begins no UTF-8 sequence. A path reads each of its names so. DOS names are Shift-JIS
// always, even where their bytes happen to be UTF-8.
TEST(HostNameText, IsUtf8ElseShiftJisElseEachBadByteReplaced) {
  struct Case {
    const char* what;
    std::string_view bytes;
    std::string_view text;
  };
  const Case names[] = {
      {"UTF-8", "検査", "検査"},
      {"Shift-JIS kanji", "\x8C\x9F\x8D\xB8", "検査"},
      {"Shift-JIS half-width katakana", "\xB6\xDE\xBF\xDE\xB3", "ｶﾞｿﾞｳ"},
      {"neither: a byte no table has",
       "a\x80"
       "b",
       "a\uFFFDb"},
      {"neither: UTF-8 then FFh", "検\xFF", "検\uFFFD"},
      {"neither: a pair of an empty row", "\x85\x40", "\uFFFD@"},
      {"empty", "", ""},
  };
  ShiftJisConverter converter;
  for (const Case& c : names) {
    EXPECT_EQ(hostNameText(c.bytes, converter), c.text) << c.what;
  }
  EXPECT_EQ(hostPathText("/tmp/検査/\x8E\x52\x93\x63/CT01.IMG", converter),
            "/tmp/検査/山田/CT01.IMG");
  const Case dos_names[] = {
      {"kanji", "\x8E\x52.IMG", "山.IMG"},
      {"half-width katakana", "\xB6\xDE.IMG", "ｶﾞ.IMG"},
      {"bytes that are UTF-8 too", "\xE6\xBC\xA2", "\u8C8D\uFF62"},
      {"a bad byte", "A\x80.IMG", "A\uFFFD.IMG"},
  };
  for (const Case& c : dos_names) {
    EXPECT_EQ(dosNameText(c.bytes, converter), c.text) << c.what;
  }
}

}  // namespace
}  // namespace yomitas::host
