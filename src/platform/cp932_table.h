// The CP932 (Microsoft's Shift-JIS) tables, generated at build time (tools/cp932gen) from the
// build machine's C library and compiled into the program; cp932.h reads them. Every code point
// they hold is in the Basic Multilingual Plane, which the generator checks.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace yomitas::platform::cp932 {

// A two-byte code (lead * 256 + trail) and its character.
struct PairRow {
  uint16_t code = 0;
  char16_t code_point = 0;
};

// A character and its code: one byte (below 100h) or a pair (lead * 256 + trail).
struct CodePointRow {
  char16_t code_point = 0;
  uint16_t code = 0;
};

// Code points the conversion takes and writes as no bytes at all (the tag characters).
struct DroppedRun {
  char32_t first = 0;
  char32_t last = 0;
};

// In kByByte, a byte that is no character by itself (a lead byte, or one CP932 leaves unused).
inline constexpr char16_t kNoCodePoint = 0xFFFF;

extern const std::array<char16_t, 256> kByByte;
extern const std::span<const PairRow> kByPair;            // sorted by code
extern const std::span<const CodePointRow> kByCodePoint;  // sorted by code point
extern const std::span<const DroppedRun> kDropped;        // sorted, apart

}  // namespace yomitas::platform::cp932
