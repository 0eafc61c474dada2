// Shift-JIS and JIS as the text screen and the graphics characters use them: the lead-byte test,
// the conversion checked against glibc's iconv for every JIS X 0208 character, its inverse, and
// the text VRAM word of a double-width character.
#include "platform/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>
#include <cstdint>

namespace yomitas::platform {
namespace {

// The JIS code iconv gives for a Shift-JIS pair, through EUC-JP (both bytes with bit 7 set), or
// 0 when iconv rejects the pair or it is not a two-byte JIS X 0208 character.
uint16_t iconvJis(iconv_t converter, uint8_t lead, uint8_t trail) {
  std::array<char, 2> in{static_cast<char>(lead), static_cast<char>(trail)};
  // Room for four bytes, so that a three-byte EUC-JP character is converted in full and then
  // turned down by its length.
  std::array<unsigned char, 4> out{};
  char* in_at = in.data();
  char* out_at = reinterpret_cast<char*>(out.data());
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  // With null arguments iconv returns to its initial state, so a pair rejected earlier cannot
  // affect this one.
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // A lead of 8Eh marks half-width katakana in EUC-JP, also two bytes long; the tests against A1h
  // turn it away.
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0 || out.size() - out_left != 2 || out[0] < 0xA1 || out[1] < 0xA1) {
    return 0;
  }
  // Clearing bit 7 of both bytes turns EUC into JIS: 889Fh comes back from iconv as B0A1h and
  // becomes 3021h.
  return static_cast<uint16_t>((out[0] & 0x7F) << 8 | (out[1] & 0x7F));
}

TEST(Sjis, SjisToJisAgreesWithIconvForEveryJisX0208Character) {
  const iconv_t converter = iconv_open("EUC-JP", "SHIFT_JIS");
  // iconv_open reports failure as -1 cast to the handle type, not as null.
  ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1));
  int checked = 0;
  for (int lead = 0x81; lead <= 0xEF; ++lead) {
    if (!isSjisLead(static_cast<uint8_t>(lead)))
      continue;
    // The loop also runs over trails that are not valid, such as 7Fh; iconv rejects them and they
    // are skipped.
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const auto l = static_cast<uint8_t>(lead);
      const auto t = static_cast<uint8_t>(trail);
      const uint16_t expected = iconvJis(converter, l, t);
      if (expected == 0)
        continue;
      ++checked;
      EXPECT_EQ(sjisToJis(l, t), expected) << std::hex << "Shift-JIS " << lead << ' ' << trail;
      EXPECT_EQ(jisToSjis(expected), lead << 8 | trail) << std::hex << "JIS " << expected;
    }
  }
  iconv_close(converter);
  // Guards against a loop that skipped nearly everything and so passed without testing. It is a
  // lower bound because the converter may accept more pairs than the standard's.
  EXPECT_GE(checked, 6879);  // every character of JIS X 0208
}

TEST(Sjis, KnownPairsConvertAndLeadsFromF0hPassThrough) {
  struct Case {
    const char* name;
    uint16_t sjis;
    uint16_t jis;
  };
  // Each lead covers two JIS rows. For 829Fh, (82h - 81h) * 2 + 21h is 23h, a trail from 9Fh up
  // adds one to give 24h, and 9Fh - 7Eh is 21h: 2421h. Trail 7Fh is unused, so 7Eh and 80h map to
  // neighbours 5Fh and 60h.
  const Case cases[] = {
      {"889Fh, the first kanji", 0x889F, 0x3021},
      {"8140h, the ideographic space", 0x8140, 0x2121},
      {"829Fh, hiragana small a (trail from 9Fh: even row)", 0x829F, 0x2421},
      {"817Eh, trail just below 80h", 0x817E, 0x215F},
      {"8180h, trail 80h loses one", 0x8180, 0x2160},
      {"9FFCh, last pair of the lower lead range", 0x9FFC, 0x5E7E},
      {"E040h, first pair of the upper lead range", 0xE040, 0x5F21},
      {"EAA4h, the last JIS X 0208 kanji", 0xEAA4, 0x7426},
      {"8540h, the PC-98's one-byte characters in row 9", 0x8540, 0x2921},
      {"F040h passes through", 0xF040, 0xF040},
      {"FC4Bh passes through", 0xFC4B, 0xFC4B},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjisToJis(static_cast<uint8_t>(c.sjis >> 8), static_cast<uint8_t>(c.sjis & 0xFF)),
              c.jis)
        << c.name;
  }
}

TEST(Sjis, JisToSjisInvertsTheConversionOverTheWholeTable) {
  for (int j1 = 0x21; j1 <= 0x7E; ++j1) {
    // Runs over the full grid of 94 by 94 codes, unassigned ones included, which the comparison
    // with iconv skips.
    for (int j2 = 0x21; j2 <= 0x7E; ++j2) {
      const auto jis = static_cast<uint16_t>(j1 << 8 | j2);
      const uint16_t sjis = jisToSjis(jis);
      ASSERT_TRUE(isSjisLead(static_cast<uint8_t>(sjis >> 8))) << std::hex << "JIS " << jis;
      ASSERT_EQ(sjisToJis(static_cast<uint8_t>(sjis >> 8), static_cast<uint8_t>(sjis & 0xFF)), jis)
          << std::hex << "JIS " << jis << " via " << sjis;
    }
  }
}

TEST(Sjis, LeadByteRangesAre81hTo9FhAndE0hToFCh) {
  struct Case {
    uint8_t byte;
    bool lead;
  };
  // Each edge is tested from both sides. A0h to DFh lies between the two ranges because half-width
  // katakana take a single byte there.
  const Case cases[] = {{0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false}, {0xDF, false},
                        {0xE0, true},  {0xFC, true}, {0xFD, false}, {0x41, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(isSjisLead(c.byte), c.lead) << "byte " << int{c.byte};
  }
}

TEST(Sjis, TextWordOfTheLeftCellIsSecondByteHighFirstByteLessTwentyLow) {
  struct Case {
    const char* name;
    uint16_t jis;
    uint16_t word;
  };
  // For 3021h the second byte 21h goes high and 30h - 20h = 10h goes low, giving 2110h.
  const Case cases[] = {
      {"3021h", 0x3021, 0x2110},
      {"2121h", 0x2121, 0x2101},
      {"7426h", 0x7426, 0x2654},
      {"7E7Eh", 0x7E7E, 0x7E5E},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(jisToTextWord(c.jis), c.word) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::platform
