// The PC-98's one-byte character set as Unicode: JIS X 0201 roman and half-width katakana, with
// the machine's own arrows and graphic characters (block elements, box drawing, card suits and
// the date and money kanji). The font generator picks one-byte glyphs by it and the host's text
// dumps print by it. A code without a character gives 0.
#pragma once

#include <array>
#include <cstdint>

namespace yomitas::platform {

struct Pc98OneByteChar {
  uint8_t code = 0;
  char32_t unicode = 0;
};

// The codes outside the runs of roman letters (20h-7Eh) and half-width katakana (A1h-DFh), and
// the two roman codes that JIS X 0201 draws differently from ASCII.
inline constexpr Pc98OneByteChar kPc98SpecialChars[] = {
    {0x1C, 0x2192},  // → rightwards arrow
    {0x1D, 0x2190},  // ← leftwards arrow
    {0x1E, 0x2191},  // ↑ upwards arrow
    {0x1F, 0x2193},  // ↓ downwards arrow
    {0x5C, 0x00A5},  // ¥ yen sign in place of the backslash
    {0x7E, 0x203E},  // ‾ overline in place of the tilde
    {0x80, 0x2581},  // ▁ lower one eighth block
    {0x81, 0x2582},  // ▂ lower one quarter block
    {0x82, 0x2583},  // ▃ lower three eighths block
    {0x83, 0x2584},  // ▄ lower half block
    {0x84, 0x2585},  // ▅ lower five eighths block
    {0x85, 0x2586},  // ▆ lower three quarters block
    {0x86, 0x2587},  // ▇ lower seven eighths block
    {0x87, 0x2588},  // █ full block
    {0x88, 0x258F},  // ▏ left one eighth block
    {0x89, 0x258E},  // ▎ left one quarter block
    {0x8A, 0x258D},  // ▍ left three eighths block
    {0x8B, 0x258C},  // ▌ left half block
    {0x8C, 0x258B},  // ▋ left five eighths block
    {0x8D, 0x258A},  // ▊ left three quarters block
    {0x8E, 0x2589},  // ▉ left seven eighths block
    {0x8F, 0x253C},  // ┼ light vertical and horizontal
    {0x90, 0x2534},  // ┴ light up and horizontal
    {0x91, 0x252C},  // ┬ light down and horizontal
    {0x92, 0x2524},  // ┤ light vertical and left
    {0x93, 0x251C},  // ├ light vertical and right
    {0x94, 0x2594},  // ▔ upper one eighth block
    {0x95, 0x2500},  // ─ light horizontal
    {0x96, 0x2502},  // │ light vertical
    {0x97, 0x2595},  // ▕ right one eighth block
    {0x98, 0x250C},  // ┌ light down and right
    {0x99, 0x2510},  // ┐ light down and left
    {0x9A, 0x2514},  // └ light up and right
    {0x9B, 0x2518},  // ┘ light up and left
    {0x9C, 0x256D},  // ╭ light arc down and right
    {0x9D, 0x256E},  // ╮ light arc down and left
    {0x9E, 0x2570},  // ╰ light arc up and right
    {0x9F, 0x256F},  // ╯ light arc up and left
    {0xE0, 0x2550},  // ═ double horizontal
    {0xE1, 0x255E},  // ╞ vertical single and right double
    {0xE2, 0x256A},  // ╪ vertical single and horizontal double
    {0xE3, 0x2561},  // ╡ vertical single and left double
    {0xE4, 0x25E2},  // ◢ black lower right triangle
    {0xE5, 0x25E3},  // ◣ black lower left triangle
    {0xE6, 0x25E5},  // ◥ black upper right triangle
    {0xE7, 0x25E4},  // ◤ black upper left triangle
    {0xE8, 0x2660},  // ♠ black spade suit
    {0xE9, 0x2665},  // ♥ black heart suit
    {0xEA, 0x2666},  // ♦ black diamond suit
    {0xEB, 0x2663},  // ♣ black club suit
    {0xEC, 0x25CF},  // ● black circle
    {0xED, 0x25CB},  // ○ white circle
    {0xEE, 0x2571},  // ╱ diagonal upper right to lower left
    {0xEF, 0x2572},  // ╲ diagonal upper left to lower right
    {0xF0, 0x2573},  // ╳ diagonal cross
    {0xF1, 0x5186},  // 円 yen
    {0xF2, 0x5E74},  // 年 year
    {0xF3, 0x6708},  // 月 month
    {0xF4, 0x65E5},  // 日 day
    {0xF5, 0x6642},  // 時 hour
    {0xF6, 0x5206},  // 分 minute
    {0xF7, 0x79D2},  // 秒 second
    {0xFC, 0x005C},  // \ the backslash, displaced from 5Ch
};

namespace detail {

constexpr std::array<char32_t, 256> buildPc98OneByteTable() {
  std::array<char32_t, 256> table{};
  for (int code = 0x20; code <= 0x7E; ++code) {
    table[static_cast<std::size_t>(code)] = static_cast<char32_t>(code);
  }
  for (int code = 0xA1; code <= 0xDF; ++code) {
    table[static_cast<std::size_t>(code)] = static_cast<char32_t>(0xFF61 + (code - 0xA1));
  }
  for (const Pc98OneByteChar& c : kPc98SpecialChars) {
    table[c.code] = c.unicode;
  }
  return table;
}

}  // namespace detail

inline constexpr std::array<char32_t, 256> kPc98OneByteUnicode = detail::buildPc98OneByteTable();

constexpr char32_t pc98OneByteUnicode(uint8_t code) {
  return kPc98OneByteUnicode[code];
}

}  // namespace yomitas::platform
