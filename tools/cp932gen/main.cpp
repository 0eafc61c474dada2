// cp932gen: writes the CP932 (Microsoft's Shift-JIS) tables as C++ source at build time, read
// from the build machine's iconv so that the program converts exactly as the C library does.
// Usage: cp932gen OUTPUT.cpp
#include <array>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "generated_source.h"
#include "iconv_cp932.h"
#include "platform/cp932_table.h"
#include "platform/sjis.h"

namespace yomitas::cp932gen {
namespace {

using platform::cp932::CodePointRow;
using platform::cp932::DroppedRun;
using platform::cp932::kNoCodePoint;
using platform::cp932::PairRow;

constexpr char32_t kLastCodePoint = 0x10FFFF;

struct Tables {
  std::array<char16_t, 256> by_byte{};
  std::vector<PairRow> by_pair;             // in code order, as enumerated
  std::vector<CodePointRow> by_code_point;  // in code point order, as enumerated
  std::vector<DroppedRun> dropped;
};

// Every table code point fits 16 bits, and none is the mark of a byte without a character.
char16_t tableCodePoint(char32_t c, unsigned code) {
  if (c > 0xFFFF || c == kNoCodePoint) {
    char text[80];
    std::snprintf(text, sizeof text, "CP932 code %X gives U+%X, which the table cannot hold", code,
                  static_cast<unsigned>(c));
    throw std::runtime_error(text);
  }
  return static_cast<char16_t>(c);
}

// Single bytes that do not start a pair, then every lead byte with every trail byte, so that
// whatever the C library accepts is in the table.
void readCodes(IconvCp932& iconv, Tables& tables) {
  for (unsigned byte = 0; byte < 256; ++byte) {
    const auto lead = static_cast<uint8_t>(byte);
    const auto c = platform::isSjisLead(lead)
                       ? std::nullopt
                       : iconv.decode(std::string(1, static_cast<char>(lead)));
    tables.by_byte[byte] = c ? tableCodePoint(*c, byte) : kNoCodePoint;
    if (!platform::isSjisLead(lead)) {
      continue;
    }
    for (unsigned trail = 0; trail < 256; ++trail) {
      const unsigned code = byte << 8 | trail;
      const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
      if (const auto pair_c = iconv.decode(pair)) {
        tables.by_pair.push_back({static_cast<uint16_t>(code), tableCodePoint(*pair_c, code)});
      }
    }
  }
}

// Every code point through the conversion back: where the NEC and IBM extensions give the same
// character two codes, the table keeps the one the C library chooses.
void readCodePoints(IconvCp932& iconv, Tables& tables) {
  for (char32_t c = 0; c <= kLastCodePoint; ++c) {
    const auto bytes = iconv.encode(c);
    if (!bytes) {
      continue;
    }
    if (bytes->empty()) {
      if (!tables.dropped.empty() && tables.dropped.back().last + 1 == c) {
        tables.dropped.back().last = c;
      } else {
        tables.dropped.push_back({c, c});
      }
      continue;
    }
    if (bytes->size() > 2) {
      throw std::runtime_error("CP932 gives more than two bytes for U+" + std::to_string(c));
    }
    unsigned code = 0;
    for (const char byte : *bytes) {
      code = code << 8 | static_cast<unsigned char>(byte);
    }
    tables.by_code_point.push_back({tableCodePoint(c, code), static_cast<uint16_t>(code)});
  }
}

std::string hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// The character itself in a comment, for reading the table by eye. ASCII, the C1 controls and
// the private-use area are left out (a backslash would carry the comment over the line's end).
std::string shown(char16_t c) {
  if (c < 0xA0 || (c >= 0xE000 && c <= 0xF8FF)) {
    return "";
  }
  std::string utf8 = "  // ";
  if (c < 0x800) {
    utf8 += static_cast<char>(0xC0 | c >> 6);
  } else {
    utf8 += static_cast<char>(0xE0 | c >> 12);
    utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
  }
  utf8 += static_cast<char>(0x80 | (c & 0x3F));
  return utf8;
}

void writeSource(const Tables& tables, std::ostream& out) {
  out << "// Generated at build time by tools/cp932gen from the build machine's CP932 conversion "
         "(iconv).\n// Do not edit: the build writes it again.\n"
         "#include \"platform/cp932_table.h\"\n\n#include <array>\n\n"
         "namespace yomitas::platform::cp932 {\nnamespace {\n\n";
  out << "constexpr std::array<PairRow, " << tables.by_pair.size() << "> kPairRows{{\n";
  for (const PairRow& row : tables.by_pair) {
    out << "    {" << hex(row.code, 4) << ", " << hex(row.code_point, 4) << "},"
        << shown(row.code_point) << '\n';
  }
  out << "}};\n\nconstexpr std::array<CodePointRow, " << tables.by_code_point.size()
      << "> kCodePointRows{{\n";
  for (const CodePointRow& row : tables.by_code_point) {
    out << "    {" << hex(row.code_point, 4) << ", " << hex(row.code, 4) << "},"
        << shown(row.code_point) << '\n';
  }
  out << "}};\n\nconstexpr std::array<DroppedRun, " << tables.dropped.size()
      << "> kDroppedRows{{\n";
  for (const DroppedRun& run : tables.dropped) {
    out << "    {" << hex(run.first, 5) << ", " << hex(run.last, 5) << "},\n";
  }
  out << "}};\n\n}  // namespace\n\nconst std::array<char16_t, 256> kByByte{{\n";
  for (unsigned byte = 0; byte < 256; byte += 8) {
    out << "    /* " << hex(byte, 2) << " */";
    for (unsigned k = byte; k < byte + 8; ++k) {
      out << ' ' << hex(tables.by_byte[k], 4) << ',';
    }
    out << '\n';
  }
  out << "}};\nconst std::span<const PairRow> kByPair{kPairRows};\n"
         "const std::span<const CodePointRow> kByCodePoint{kCodePointRows};\n"
         "const std::span<const DroppedRun> kDropped{kDroppedRows};\n\n"
         "}  // namespace yomitas::platform::cp932\n";
}

void generate(const std::string& output) {
  IconvCp932 iconv;
  Tables tables;
  readCodes(iconv, tables);
  readCodePoints(iconv, tables);
  tools::writeGeneratedSource(output, [&](std::ostream& out) { writeSource(tables, out); });
}

}  // namespace
}  // namespace yomitas::cp932gen

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argc > 0 ? argv[0] : "cp932gen");
    return 2;
  }
  try {
    yomitas::cp932gen::generate(argv[1]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cp932gen: %s\n", error.what());
    return 1;
  }
  return 0;
}
