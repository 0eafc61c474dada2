// The CP932 tables against the test machine's C library: every one-byte code, every pair and
// every code point converts as glibc's iconv converts it, host names take iconv's answer for
// every character and for malformed UTF-8, and the characters the program leans on (the yen
// sign and overline, half-width katakana, kanji, the NEC symbols) have the codes it expects.
#include "platform/cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/sjis.h"

namespace yomitas::platform {
namespace {

// One iconv descriptor, used for whole conversions of short texts.
class Iconv {
 public:
  // iconv_open takes the target encoding first and the source second, and reports failure as
  // (iconv_t)-1 rather than null, which is what opened() tests.
  Iconv(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
  ~Iconv() {
    // A failed open leaves no descriptor to close, and iconv_close may not be given the -1.
    if (opened()) {
      iconv_close(descriptor_);
    }
  }
  // A copy would close the same descriptor a second time.
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;

  bool opened() const {
    return descriptor_ != reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)
  }

  // The whole output, or nothing when iconv fails or leaves input unread.
  std::optional<std::string> convert(std::string input) {
    // The 64 bytes are ample for the single characters and short names converted here. Longer
    // output would make iconv fail, and the caller could not tell that from text the encoding
    // refuses.
    std::array<char, 64> out{};
    char* in_at = input.data();
    std::size_t in_left = input.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    // The descriptor serves many conversions, some of which fail midway, so each one starts by
    // putting it back into its initial state.
    iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
    // The order matters: convert, see that all input was read, then call with null input so that
    // iconv writes out anything it still holds back. Only -1 is a failure; a positive result
    // counts characters converted irreversibly and is accepted.
    if (iconv(descriptor_, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
        in_left != 0 ||
        iconv(descriptor_, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    // The length is passed because UTF-32 output contains zero bytes, at which a plain C string
    // would end.
    return std::string(out.data(), out.size() - out_left);
  }

 private:
  iconv_t descriptor_;
};

// Lowest byte first: U+6F22 becomes 22 6F 00 00. Surrogate values are written like any others.
std::string utf32le(char32_t c) {
  std::string out(4, '\0');
  for (std::size_t k = 0; k < 4; ++k) {
    out[k] = static_cast<char>(c >> (8 * k) & 0xFF);
  }
  return out;
}

// The one character iconv reads from CP932 bytes, or nothing.
std::optional<char32_t> iconvDecode(Iconv& from_cp932, std::string bytes) {
  const auto utf32 = from_cp932.convert(std::move(bytes));
  // UTF-32LE names its byte order, so iconv adds no mark and one character is exactly four bytes.
  // Any other length means no character or several.
  if (!utf32 || utf32->size() != 4) {
    return std::nullopt;
  }
  char32_t c = 0;
  // Runs from k = 3 down to 0, so the highest byte goes in first: 22 6F 00 00 gives 6F22h. The
  // cast to unsigned char keeps bytes from 80h up from being sign-extended.
  for (std::size_t k = 4; k-- > 0;) {
    c = c << 8 | static_cast<unsigned char>((*utf32)[k]);
  }
  return c;
}

// Makes one to four bytes by the size of c: U+6F22 gives E6 BC A2. It does not refuse surrogates,
// so callers must leave those out.
std::string utf8(char32_t c) {
  const auto u = static_cast<uint32_t>(c);
  std::string out;
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | u >> 6);
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | u >> 12);
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | u >> 18);
    out += static_cast<char>(0x80 | (u >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (u >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

TEST(Cp932, EveryOneByteCodeAndEveryPairGiveIconvsCharacter) {
  Iconv from_cp932("UTF-32LE", "CP932");
  ASSERT_TRUE(from_cp932.opened());
  int pairs = 0;
  for (int first = 0; first < 256; ++first) {
    const auto lead = static_cast<uint8_t>(first);
    ASSERT_EQ(cp932DecodeByte(lead),
              iconvDecode(from_cp932, std::string(1, static_cast<char>(lead))))
        << std::hex << "byte " << first;
    // Only after a lead byte do two bytes form one character; elsewhere iconv could read them as
    // two.
    if (!isSjisLead(lead)) {
      continue;
    }
    for (int second = 0; second < 256; ++second) {
      const auto trail = static_cast<uint8_t>(second);
      const auto expected =
          iconvDecode(from_cp932, std::string{static_cast<char>(lead), static_cast<char>(trail)});
      ASSERT_EQ(cp932DecodePair(lead, trail), expected)
          << std::hex << "pair " << first << ' ' << second;
      // Counts the pairs that have a character, so that the check at the end fails if both sides
      // merely agreed on nothing.
      pairs += expected ? 1 : 0;
    }
  }
  EXPECT_GE(pairs, 6879 + 1880);  // JIS X 0208 and the user-defined area at least
}

TEST(Cp932, EveryCodePointGivesIconvsBytes) {
  Iconv to_cp932("CP932", "UTF-32LE");
  ASSERT_TRUE(to_cp932.opened());
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    const auto expected = to_cp932.convert(utf32le(c));
    const auto code = cp932Encode(c);
    // Presence is compared before the bytes because an empty text is a valid answer, that of a
    // dropped character, and differs from having no code.
    ASSERT_EQ(code.has_value(), expected.has_value()) << std::hex << "U+" << uint32_t{c};
    if (code) {
      ASSERT_EQ(code->text(), *expected) << std::hex << "U+" << uint32_t{c};
    }
  }
}

TEST(Cp932, HostNamesConvertAsIconvConvertsThemForEveryCharacterAndMalformedText) {
  Iconv to_cp932("CP932", "UTF-8");
  ASSERT_TRUE(to_cp932.opened());
  const HostNameConverter names;
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    // Surrogates have no valid UTF-8 form; two of them stand in the malformed list below as ED A0
    // 80 and ED BF BF.
    if (c >= 0xD800 && c <= 0xDFFF) {
      continue;
    }
    // The text on both sides shows that conversion goes on after the character: one that is
    // dropped must leave "a.img".
    const std::string name = "a" + utf8(c) + ".img";
    ASSERT_EQ(names.toSjis(name), to_cp932.convert(name)) << std::hex << "U+" << uint32_t{c};
  }
  // Overlong forms, surrogates, values past 10FFFFh, cut-off sequences and stray bytes. The last
  // four entries are well-formed: a byte order mark, a tag character before z, the overline and
  // the yen sign.
  const std::string_view malformed[] = {
      "\xC0\xAF",          "\xC1\xBF",
      "\xE0\x80\xAF",      "\xED\xA0\x80",
      "\xED\xBF\xBF",      "\xF4\x90\x80\x80",
      "\xF8\x88\x80\x80",  "\xE6\xBC",
      "\xE6\xBC\xA2\xE5",  "\x80",
      "\xBF\x41",          "\xFE\xFF",
      "\xE6\x41\xA2",      "\xC3",
      "\xF0\x9F\x98",      "\xEF\xBB\xBF",
      "\xF3\xA0\x80\x81z", "\xE2\x80\xBE",
      "\xC2\xA5",
  };
  for (const std::string_view text : malformed) {
    // With the x in front, bad text must fail the whole name even though a valid part came before
    // it.
    const std::string name = "x" + std::string(text);
    EXPECT_EQ(names.toSjis(name), to_cp932.convert(name))
        << "text " << ::testing::PrintToString(name);
  }
}

// The expected bytes are written out here instead of asked of iconv, so these codes are checked
// independently of the C library.
TEST(Cp932, CharactersTheProgramUsesHaveTheirCodes) {
  struct Case {
    const char* name;
    char32_t code_point;
    // No value means that CP932 has no code; an empty text means that the character converts to
    // nothing.
    std::optional<std::string_view> bytes;
  };
  const Case cases[] = {
      {"backslash, which the PC-98 shows as the yen sign", U'\\', "\x5C"},
      {"yen sign, which CP932 writes as 5Ch", U'\u00A5', "\x5C"},
      {"tilde, which the PC-98 shows as the overline", U'~', "\x7E"},
      {"overline, which CP932 writes as 7Eh", U'\u203E', "\x7E"},
      {"half-width katakana a", U'\uFF71', "\xB1"},
      {"half-width katakana semi-voiced mark, the last one-byte code", U'\uFF9F', "\xDF"},
      {"kanji kan", U'\u6F22', "\x8A\xBF"},
      {"ideographic space", U'\u3000', "\x81\x40"},
      {"circled one, NEC row 13", U'\u2460', "\x87\x40"},
      {"because, NEC row 13 and IBM's too: JIS X 0208's own code wins", U'\u2235', "\x81\xE6"},
      {"not sign, in IBM's and NEC's extensions too: JIS X 0208's code wins", U'\uFFE2',
       "\x81\xCA"},
      {"roman numeral one, NEC row 13 over IBM's FA4Ah", U'\u2160', "\x87\x54"},
      {"first user-defined character", U'\uE000', "\xF0\x40"},
      {"e with acute, which CP932 lacks", U'\u00E9', std::nullopt},
      {"euro sign, which CP932 lacks", U'\u20AC', std::nullopt},
      {"a tag character, which the conversion drops", U'\U000E0041', ""},
  };
  for (const Case& c : cases) {
    const auto code = cp932Encode(c.code_point);
    // An assertion, since the comparison below reads c.bytes and needs it to hold a value whenever
    // code does.
    ASSERT_EQ(code.has_value(), c.bytes.has_value()) << c.name;
    if (code) {
      EXPECT_EQ(code->text(), *c.bytes) << c.name;
    }
  }
}

// Decoding does not simply undo encoding: U+00A5 encodes to 5Ch, which reads back as the
// backslash, and both 81E6h and FA5Bh read as U+2235 though only the first is ever written.
TEST(Cp932, CodesReadBackAsTheCharactersTheProgramShows) {
  struct Case {
    const char* name;
    std::string_view bytes;
    std::optional<char32_t> code_point;
  };
  const Case cases[] = {
      {"5Ch reads as the backslash, not the yen sign", "\x5C", U'\\'},
      {"7Eh reads as the tilde, not the overline", "\x7E", U'~'},
      {"B1h, half-width katakana a", "\xB1", U'\uFF71'},
      {"80h, unused", "\x80", std::nullopt},
      {"A0h, unused", "\xA0", std::nullopt},
      {"FDh, unused", "\xFD", std::nullopt},
      {"a lead byte alone", "\x88", std::nullopt},
      {"8ABFh, kanji kan", "\x8A\xBF", U'\u6F22'},
      {"8740h, circled one (NEC row 13)", "\x87\x40", U'\u2460'},
      {"FA5Bh, IBM's because", "\xFA\x5B", U'\u2235'},
      {"ED40h, NEC's selection of IBM's kanji", "\xED\x40", U'\u7E8A'},
      {"F9FCh, the last user-defined character", "\xF9\xFC", U'\uE757'},
      {"8540h, a row CP932 leaves empty", "\x85\x40", std::nullopt},
      {"817Fh, no trail byte", "\x81\x7F", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto byte = [&c](std::size_t k) { return static_cast<uint8_t>(c.bytes[k]); };
    // Only the chosen branch is evaluated, so byte(1) is not read for a text of one byte.
    EXPECT_EQ(c.bytes.size() == 1 ? cp932DecodeByte(byte(0)) : cp932DecodePair(byte(0), byte(1)),
              c.code_point)
        << c.name;
  }
}

TEST(Cp932, HostNamesTakeCp932AsAWholeOrNotAtAll) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::optional<std::string_view> sjis;
  };
  // In the entry with an explicit length of 2, the literal goes on with A2h, which would complete
  // U+6F22. A converter that read past the end of its view would wrongly succeed there.
  const Case cases[] = {
      {"ASCII as it is", "CT01.IMG", "CT01.IMG"},
      {"half-width katakana and kanji", "ﾃﾞｰﾀ漢字.IMG", "\xC3\xDE\xB0\xC0\x8A\xBF\x8E\x9A.IMG"},
      {"the yen sign becomes 5Ch, a byte no DOS name holds", "A¥B", "A\\B"},
      {"one character CP932 lacks fails the name", "caf\u00E9.img", std::nullopt},
      {"a cut-off sequence fails the name", "\xE6\xBC", std::nullopt},
      {"a cut-off sequence fails even where the byte after it would complete it",
       std::string_view("\xE6\xBC\xA2", 2), std::nullopt},
      {"a tag character is dropped", "a\U000E0041b", "ab"},
  };
  const HostNameConverter names;
  for (const Case& c : cases) {
    const auto sjis = names.toSjis(c.utf8);
    ASSERT_EQ(sjis.has_value(), c.sjis.has_value()) << c.name;
    if (sjis) {
      EXPECT_EQ(*sjis, *c.sjis) << c.name;
    }
  }
}

}  // namespace
}  // namespace yomitas::platform
