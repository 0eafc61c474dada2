// Reads PSF console fonts through zlib, which also reads files that are not compressed. PSF1
// keeps its Unicode table as 16-bit code points per glyph (FFFFh ends a glyph's list, FFFEh
// starts a sequence); PSF2 as UTF-8 (FFh ends, FEh starts a sequence). Sequences are skipped:
// a cell shows one character.
#include "psf_font.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace yomitas::fontgen {
namespace {

// Builds a map from code points to 8 x 8 glyphs out of a console font file. The constructor reads
// the file into memory and picks a parser by the leading magic bytes. The parser checks the header
// and the bitmaps' size, then walks the Unicode table behind the bitmaps, whose lists stand in
// glyph order. Single code points go to addGlyph, which copies the rows, so the file's bytes are
// not needed after construction.
constexpr std::size_t kGlyphBytes = 8;

std::vector<uint8_t> readWholeFile(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) {
    throw std::runtime_error("cannot read " + path);
  }
  std::vector<uint8_t> bytes;
  std::array<uint8_t, 65536> chunk{};
  int got = 0;
  while ((got = gzread(file, chunk.data(), static_cast<unsigned>(chunk.size()))) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  gzclose(file);
  // gzread returns 0 at the end of the data and a negative number on an error, so the last value
  // of got tells the two apart once the file is closed.
  if (got < 0) {
    throw std::runtime_error("cannot decompress " + path);
  }
  return bytes;
}

// Reads a little-endian number; the caller makes sure that four bytes exist from `at` on.
uint32_t le32(const std::vector<uint8_t>& bytes, std::size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

// One UTF-8 character of a PSF2 table at `at`, which advances past it; 0 for a malformed one.
char32_t nextUtf8(const std::vector<uint8_t>& bytes, std::size_t& at) {
  // At least one byte is consumed on every call, so the table walk moves on even through malformed
  // data.
  const uint8_t lead = bytes[at++];
  int extra = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    value = lead & 0x1FU;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    value = lead & 0x0FU;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    value = lead & 0x07U;
  } else {
    return 0;
  }
  for (int i = 0; i < extra; ++i) {
    // The offending byte is not consumed: an FFh that cuts a character short still ends the
    // glyph's list in the caller.
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) {
      return 0;
    }
    // Each continuation byte adds six bits: E2h 94h 80h goes from 2h to 94h to 2500h.
    value = value << 6 | (bytes[at++] & 0x3FU);
  }
  return value;
}

}  // namespace

PsfFont::PsfFont(const std::string& path) : path_(path) {
  const std::vector<uint8_t> file = readWholeFile(path);
  if (file.size() >= 4 && file[0] == 0x36 && file[1] == 0x04) {
    parsePsf1(file);
  } else if (file.size() >= 32 && le32(file, 0) == 0x864AB572) {
    parsePsf2(file);
  } else {
    throw std::runtime_error(path + " is not a PSF console font");
  }
  if (glyphs_.empty()) {
    throw std::runtime_error(path + " maps no glyph to a Unicode character");
  }
}

// The pointer refers into the map, which does not change after construction, so it stays valid as
// long as this object.
const SmallRows* PsfFont::find(char32_t code_point) const {
  const auto it = glyphs_.find(code_point);
  return it == glyphs_.end() ? nullptr : &it->second;
}

void PsfFont::parsePsf1(const std::vector<uint8_t>& file) {
  const uint8_t mode = file[2];
  const std::size_t height = file[3];
  const std::size_t count = (mode & 0x01) != 0 ? 512 : 256;
  if ((mode & 0x06) == 0) {
    throw std::runtime_error(path_ + " has no Unicode table");
  }
  if (height != kGlyphBytes) {
    throw std::runtime_error(path_ + " is not an 8 x 8 font");
  }
  if (file.size() < 4 + count * height) {
    throw std::runtime_error(path_ + " is cut short");
  }
  // With 256 glyphs the table starts at 4 + 256 * 8 = 2052. If it ends early, the remaining glyphs
  // just stay unmapped.
  std::size_t at = 4 + count * height;
  for (std::size_t glyph = 0; glyph < count && at + 1 < file.size(); ++glyph) {
    bool in_sequence = false;
    for (; at + 1 < file.size(); at += 2) {
      const unsigned entry = file[at] | unsigned{file[at + 1]} << 8;
      if (entry == 0xFFFF) {
        at += 2;
        break;
      }
      // Once set, the flag holds until the list ends, since all that follows the first FFFEh
      // belongs to sequences.
      in_sequence = in_sequence || entry == 0xFFFE;
      if (!in_sequence) {
        addGlyph(entry, &file[4 + glyph * height]);
      }
    }
  }
}

void PsfFont::parsePsf2(const std::vector<uint8_t>& file) {
  const std::size_t header_bytes = le32(file, 8);
  const bool has_table = (le32(file, 12) & 1) != 0;
  const std::size_t count = le32(file, 16);
  const std::size_t glyph_bytes = le32(file, 20);
  if (!has_table) {
    throw std::runtime_error(path_ + " has no Unicode table");
  }
  if (le32(file, 24) != 8 || le32(file, 28) != 8 || glyph_bytes != kGlyphBytes) {
    throw std::runtime_error(path_ + " is not an 8 x 8 font");
  }
  // Dividing first keeps count * glyph_bytes from overflowing, and once the first test has passed,
  // the subtraction cannot wrap below zero.
  if (count > file.size() / glyph_bytes || header_bytes > file.size() - count * glyph_bytes) {
    throw std::runtime_error(path_ + " is cut short");
  }
  std::size_t at = header_bytes + count * glyph_bytes;
  for (std::size_t glyph = 0; glyph < count && at < file.size(); ++glyph) {
    bool in_sequence = false;
    while (at < file.size()) {
      // FFh and FEh never occur in UTF-8, so testing for them before decoding cannot mistake part
      // of a character for a marker.
      if (file[at] == 0xFF) {
        ++at;
        break;
      }
      if (file[at] == 0xFE) {
        in_sequence = true;
        ++at;
        continue;
      }
      const char32_t code_point = nextUtf8(file, at);
      if (!in_sequence && code_point != 0) {
        addGlyph(code_point, &file[header_bytes + glyph * glyph_bytes]);
      }
    }
  }
}

void PsfFont::addGlyph(char32_t code_point, const uint8_t* rows) {
  SmallRows glyph{};
  std::copy_n(rows, glyph.size(), glyph.begin());
  glyphs_.emplace(code_point, glyph);  // the first glyph that claims a code point keeps it
}

}  // namespace yomitas::fontgen
