// The character generator as the program reads it: INT 18h function 14h replies (size header,
// pattern, nothing written past it), the glyphs of the PC-98 one-byte set and of JIS kanji as
// the generated font table gives them, and the ROM font table in the system ROM area.
#include "platform/character_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace yomitas::platform {
namespace {

constexpr uint8_t kUntouched = 0xA5;  // what the reply buffer holds before the call

struct MachineFixture {
  VirtualClock clock;
  Machine machine{MachineSettings{}, clock};
};

using Reply = std::array<uint8_t, CharacterGenerator::kReplyBytes>;

Reply readPattern(const Machine& machine, uint16_t dx) {
  Reply reply;
  reply.fill(kUntouched);
  machine.characterGenerator().readPattern(dx, reply);
  return reply;
}

std::vector<uint8_t> pattern(const Reply& reply, std::size_t bytes) {
  return {reply.begin() + 2, reply.begin() + 2 + static_cast<std::ptrdiff_t>(bytes)};
}

bool blank(const std::vector<uint8_t>& rows) {
  return std::all_of(rows.begin(), rows.end(), [](uint8_t b) { return b == 0; });
}

// One row of 8 pixels as a picture, leftmost pixel first: "..##....".
std::string picture(uint8_t row) {
  std::string text;
  for (int bit = 7; bit >= 0; --bit) {
    text += ((row >> bit) & 1) != 0 ? '#' : '.';
  }
  return text;
}

TEST(CharacterGenerator, FunctionFourteenAnswersTheSizeHeaderAndOnlyThePatternBytes) {
  struct Case {
    const char* name;
    uint16_t dx;
    uint8_t height;  // in units of 8 pixels
    uint8_t width;
  };
  const Case cases[] = {
      {"0041h: 8 x 8 glyph of A", 0x0041, 1, 1},
      {"8041h: 8 x 16 glyph of A", 0x8041, 2, 1},
      {"2941h: one-byte A through JIS row 9", 0x2941, 2, 1},
      {"2A31h: one-byte B1h (katakana a) through JIS row 10", 0x2A31, 2, 1},
      {"3021h: kanji of the first level", 0x3021, 2, 2},
  };
  for (const Case& c : cases) {
    MachineFixture f;
    const Reply reply = readPattern(f.machine, c.dx);
    EXPECT_EQ(reply[0], c.height) << c.name;
    EXPECT_EQ(reply[1], c.width) << c.name;
    const std::size_t bytes = std::size_t{c.height} * 8U * c.width;
    EXPECT_FALSE(blank(pattern(reply, bytes))) << c.name;
    for (std::size_t i = 2 + bytes; i < reply.size(); ++i) {
      EXPECT_EQ(reply[i], kUntouched) << c.name << ", byte " << i;
    }
  }
}

TEST(CharacterGenerator, JisRowsNineToElevenGiveTheOneByteGlyphs) {
  struct Case {
    const char* name;
    uint16_t jis;
    uint16_t one_byte_dx;
  };
  const Case cases[] = {
      {"2941h is A", 0x2941, 0x8041},
      {"2A31h is katakana a", 0x2A31, 0x80B1},
      {"2B21h is the space", 0x2B21, 0x8020},
  };
  MachineFixture f;
  for (const Case& c : cases) {
    EXPECT_EQ(readPattern(f.machine, c.jis), readPattern(f.machine, c.one_byte_dx)) << c.name;
  }
}

TEST(CharacterGenerator, TheGlyphOfALooksLikeAnA) {
  MachineFixture f;
  const Reply tall = readPattern(f.machine, 0x8041);
  EXPECT_EQ(picture(tall[2 + 0]), "........");
  EXPECT_EQ(picture(tall[2 + 4]), "...##...");  // apex
  EXPECT_EQ(picture(tall[2 + 6]), "..#..#..");
  EXPECT_EQ(picture(tall[2 + 9]), ".######.");  // cross bar
  EXPECT_EQ(picture(tall[2 + 12]), ".#....#.");
  EXPECT_EQ(picture(tall[2 + 15]), "........");

  const Reply small = readPattern(f.machine, 0x0041);
  EXPECT_EQ(picture(small[2 + 0]), "..###...");
  EXPECT_EQ(picture(small[2 + 3]), "#######.");
  EXPECT_EQ(picture(small[2 + 5]), "##...##.");
  EXPECT_EQ(picture(small[2 + 7]), "........");
}

// The block elements of 80h-97h say by their names which pixels are set, so their rows can be
// written down without looking at any font.
TEST(CharacterGenerator, BlockElementsOfTheOneByteSetFillTheirShareOfTheCell) {
  struct Case {
    const char* name;
    uint8_t code;
    uint8_t row;  // every row from first to last holds this byte, the others are empty
    std::size_t first;
    std::size_t last;
  };
  const Case cases[] = {
      {"80h lower one eighth", 0x80, 0xFF, 14, 15}, {"83h lower half", 0x83, 0xFF, 8, 15},
      {"87h full block", 0x87, 0xFF, 0, 15},        {"88h left one eighth", 0x88, 0x80, 0, 15},
      {"8Bh left half", 0x8B, 0xF0, 0, 15},         {"94h upper one eighth", 0x94, 0xFF, 0, 1},
      {"97h right one eighth", 0x97, 0x01, 0, 15},
  };
  MachineFixture f;
  for (const Case& c : cases) {
    std::vector<uint8_t> expected(16, 0);
    std::fill(expected.begin() + static_cast<std::ptrdiff_t>(c.first),
              expected.begin() + static_cast<std::ptrdiff_t>(c.last) + 1, c.row);
    const Reply reply = readPattern(f.machine, static_cast<uint16_t>(0x8000 | c.code));
    EXPECT_EQ(pattern(reply, 16), expected) << c.name;
  }
}

// The kanji of the one-byte set come from 16-wide glyphs, squeezed into the 8-pixel cell.
TEST(CharacterGenerator, OneByteKanjiAreSqueezedIntoTheHalfWidthCell) {
  MachineFixture f;
  const Reply yen = readPattern(f.machine, 0x80F1);  // 円
  EXPECT_EQ(picture(yen[2 + 1]), ".#######");        // top of the box
  EXPECT_EQ(picture(yen[2 + 4]), ".#..#..#");        // the two sides and the centre stroke
  EXPECT_EQ(picture(yen[2 + 8]), ".#######");        // bottom of the upper box
  EXPECT_EQ(picture(yen[2 + 11]), ".#.....#");
  for (const uint8_t code :
       std::initializer_list<uint8_t>{0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7}) {  // 年月日時分秒
    EXPECT_FALSE(blank(pattern(readPattern(f.machine, static_cast<uint16_t>(0x8000 | code)), 16)))
        << "code " << int{code};
  }
}

// Greek capital gamma is narrow in the source font; in a two-cell glyph it is centred.
TEST(CharacterGenerator, ANarrowGlyphForAFullWidthCodeIsCentred) {
  MachineFixture f;
  const Reply gamma = readPattern(f.machine, 0x2623);
  const std::vector<uint8_t> rows = pattern(gamma, 32);
  ASSERT_FALSE(blank(rows));
  for (std::size_t r = 0; r < 16; ++r) {
    EXPECT_EQ(rows[2 * r] & 0xF0, 0) << "row " << r << " left margin";
    EXPECT_EQ(rows[2 * r + 1] & 0x0F, 0) << "row " << r << " right margin";
  }
}

TEST(CharacterGenerator, RomTableHoldsTheOneByteGlyphsInRomOrder) {
  MachineFixture f;
  const Memory& memory = f.machine.memory();
  const uint16_t end = memory.read16(kRomFontPointer.linear());
  const FarPointer table{kRomFontPointer.segment, static_cast<uint16_t>(end - 0x420)};
  std::vector<uint8_t> codes = {0x7C, 0x7E};
  for (int code = 0x80; code <= 0x9F; ++code)
    codes.push_back(static_cast<uint8_t>(code));
  for (int code = 0xE0; code <= 0xFF; ++code)
    codes.push_back(static_cast<uint8_t>(code));
  ASSERT_EQ(codes.size(), 66U);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    std::vector<uint8_t> rom(16);
    for (std::size_t row = 0; row < 16; ++row) {
      rom[row] = memory.read8(table.linear() + static_cast<uint32_t>(i * 16 + row));
    }
    const Reply bios = readPattern(f.machine, static_cast<uint16_t>(0x8000 | codes[i]));
    EXPECT_EQ(rom, pattern(bios, 16)) << "ROM glyph " << i << ", code " << int{codes[i]};
  }
  // The tenth glyph is 87h, the full block: the table is not merely blank in both places.
  for (uint32_t row = 0; row < 16; ++row) {
    EXPECT_EQ(memory.read8(table.linear() + 9 * 16 + row), 0xFF) << "full block, row " << row;
  }
}

TEST(CharacterGenerator, CodesWithoutACharacterAnswerABlankGlyph) {
  struct Case {
    const char* name;
    uint16_t dx;
    std::size_t bytes;
  };
  const Case cases[] = {
      {"0000h: 8 x 8 of a control code", 0x0000, 8},
      {"807Fh: DEL has no glyph", 0x807F, 16},
      {"80A0h: A0h has no glyph", 0x80A0, 16},
      {"80FDh: past the kanji of the one-byte set", 0x80FD, 16},
      {"2F21h: JIS row 15 is empty", 0x2F21, 32},
      {"222Fh: a gap in JIS row 2", 0x222F, 32},
  };
  MachineFixture f;
  for (const Case& c : cases) {
    const Reply reply = readPattern(f.machine, c.dx);
    EXPECT_TRUE(blank(pattern(reply, c.bytes))) << c.name;
  }
  const CharacterGenerator& cg = f.machine.characterGenerator();
  EXPECT_FALSE(cg.hasHalfWidth(0xA0));
  EXPECT_TRUE(cg.hasHalfWidth(0xB1));
  EXPECT_FALSE(cg.hasFullWidth(0x2F21));
  EXPECT_TRUE(cg.hasFullWidth(0x3021));
}

// A code whose JIS bytes leave 21h-7Eh has no place in the kanji table; the reply is a blank
// two-cell glyph and the table is never read outside its bounds (the sanitizer build checks).
TEST(CharacterGenerator, JisCodesOutsideTheTableAnswerABlankTwoCellGlyph) {
  struct Case {
    const char* name;
    uint16_t dx;
  };
  const Case cases[] = {
      {"first byte 01h", 0x0121},  {"first byte 20h", 0x2021},  {"first byte 7Fh", 0x7F21},
      {"first byte 81h", 0x8121},  {"first byte FFh", 0xFF7E},  {"second byte 20h", 0x2120},
      {"second byte 7Fh", 0x217F}, {"second byte 00h", 0x3000}, {"second byte FFh", 0x7EFF},
      {"row 9 past 7Fh", 0x2980},
  };
  MachineFixture f;
  for (const Case& c : cases) {
    const Reply reply = readPattern(f.machine, c.dx);
    EXPECT_EQ(reply[0], 2) << c.name;
    EXPECT_EQ(reply[1], 2) << c.name;
    EXPECT_TRUE(blank(pattern(reply, 32))) << c.name;
    EXPECT_FALSE(f.machine.characterGenerator().hasFullWidth(c.dx)) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::platform
