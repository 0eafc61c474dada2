#include "host/screen/frame_composer.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "host/screen/processor.h"
#include "platform/portable.h"

namespace yomitas::host {
namespace {

using platform::GraphicsVram;
using platform::TextVram;

// Each bit of a plane byte spread to one nibble per pixel, the leftmost pixel (bit 7) in the
// lowest nibble, so that four planes combine into eight colour indices with three shifts and ORs.
constexpr std::array<uint32_t, 256> kSpread = [] {
  std::array<uint32_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    uint32_t spread = 0;
    for (int pixel = 0; pixel < 8; ++pixel) {
      if (value & (0x80 >> pixel)) {
        spread |= uint32_t{1} << (4 * pixel);
      }
    }
    table[static_cast<std::size_t>(value)] = spread;
  }
  return table;
}();

constexpr uint32_t analogColour(platform::PaletteEntry entry) {
  return uint32_t{entry.red} * 17 << 16 | uint32_t{entry.green} * 17 << 8 |
         uint32_t{entry.blue} * 17;
}

// Eight-colour mode shows the first three planes as digital colours.
constexpr uint32_t digitalColour(int index) {
  return ((index & 2) ? 0xFF0000u : 0) | ((index & 4) ? 0x00FF00u : 0) |
         ((index & 1) ? 0x0000FFu : 0);
}

// The 8-pixel-wide pattern rows of one cell: a one-byte character, or the left or right half of
// a double-width one (the cell word holds j2 in the high byte and j1 - 20h in the low byte).
std::array<uint8_t, 16> cellGlyph(const platform::CharacterGenerator& cg, uint16_t word) {
  if ((word & 0x7F00) == 0) {
    return cg.halfWidth(static_cast<uint8_t>(word & 0xFF));
  }
  const auto jis =
      static_cast<uint16_t>((((word & 0xFF) + 0x20) & 0xFF) << 8 | ((word >> 8) & 0x7F));
  const auto full = cg.fullWidth(jis);
  const std::size_t half = (word & 0x8000) ? 1 : 0;
  std::array<uint8_t, 16> rows{};
  for (std::size_t r = 0; r < rows.size(); ++r) {
    rows[r] = full[2 * r + half];
  }
  return rows;
}

// For each pattern byte, a mask word per pixel (all ones where the bit is set, leftmost pixel in
// bit 7), so that setting a cell row's pixels is a branch-free blend the compiler vectorises.
using PixelMasks = std::array<uint32_t, 8>;
constexpr std::array<PixelMasks, 256> kPixelMasks = [] {
  std::array<PixelMasks, 256> table{};
  for (int bits = 0; bits < 256; ++bits) {
    for (int x = 0; x < 8; ++x) {
      table[static_cast<std::size_t>(bits)][static_cast<std::size_t>(x)] =
          (bits & (0x80 >> x)) ? 0xFFFFFFFFu : 0u;
    }
  }
  return table;
}();

// Eight pixels as one vector (GCC and Clang), so the blend is a few wide operations.
using EightPixels = uint32_t __attribute__((vector_size(32)));

inline __attribute__((always_inline)) void setPixels(uint32_t* row, uint8_t bits, uint32_t colour) {
  EightPixels pixels;
  EightPixels masks;
  std::memcpy(&pixels, row, sizeof pixels);
  std::memcpy(&masks, kPixelMasks[bits].data(), sizeof masks);
  pixels = (pixels & ~masks) | (colour & masks);
  std::memcpy(row, &pixels, sizeof pixels);
}

bool blank(const std::array<uint8_t, 16>& glyph) {
  uint8_t any = 0;
  for (const uint8_t row : glyph)
    any |= row;
  return any == 0;
}

using Planes = std::array<const uint8_t*, GraphicsVram::kPlanes>;

#if defined(__x86_64__)
// Eight pixels per step in one 256-bit register. Sixteen bytes of each plane are first transposed
// into sixteen words of one byte per plane; a word goes to every lane, each lane keeps its own bit
// of each byte (bit 7 - lane), two multiply-adds weigh those four bits into the colour index, and
// two table permutes with a choice on index bit 3 give the colours of all eight at once. Only one
// shift per step: the shift units are the scarce ones here.
__attribute__((target("avx2"))) void expandRowAvx2(const Planes& planes, int first,
                                                   const std::array<uint32_t, 16>& colours,
                                                   uint32_t* out) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours.data()));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours.data() + 8));
  const __m256i shifts = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i bit_of_each_byte = _mm256_set1_epi32(0x01010101);
  const __m256i plane_weights = _mm256_set1_epi32(0x08040201);  // plane k's bit counts 2^k
  const __m256i pair_sum = _mm256_set1_epi32(0x00010001);
  const __m256i seven = _mm256_set1_epi32(7);
  std::array<const uint8_t*, GraphicsVram::kPlanes> from{};
  for (std::size_t k = 0; k < from.size(); ++k) {
    from[k] = planes[k] + first;
  }
  alignas(16) std::array<int, 16> words{};
  // Stores that straddle cache lines halve the rate at which a 1 MB frame is written, so a row
  // that starts 16 bytes into a 32-byte block (as a large allocation does) is written half a
  // step behind, every store aligned: four pixels first, then blocks of eight, four last.
  const bool half_offset = (reinterpret_cast<std::uintptr_t>(out) & 31) == 16;
  uint32_t* const row_start = out;
  __m256i previous = _mm256_setzero_si256();
  for (int block = 0; block < GraphicsVram::kBytesPerRow / 16; ++block) {
    const __m128i p0 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[0] + std::ptrdiff_t{16} * block));
    const __m128i p1 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[1] + std::ptrdiff_t{16} * block));
    const __m128i p2 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[2] + std::ptrdiff_t{16} * block));
    const __m128i p3 =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[3] + std::ptrdiff_t{16} * block));
    const __m128i low01 = _mm_unpacklo_epi8(p0, p1);
    const __m128i high01 = _mm_unpackhi_epi8(p0, p1);
    const __m128i low23 = _mm_unpacklo_epi8(p2, p3);
    const __m128i high23 = _mm_unpackhi_epi8(p2, p3);
    auto* to = reinterpret_cast<__m128i*>(words.data());
    _mm_store_si128(to, _mm_unpacklo_epi16(low01, low23));
    _mm_store_si128(to + 1, _mm_unpackhi_epi16(low01, low23));
    _mm_store_si128(to + 2, _mm_unpacklo_epi16(high01, high23));
    _mm_store_si128(to + 3, _mm_unpackhi_epi16(high01, high23));
    for (const int word : words) {
      const __m256i bits =
          _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(word), shifts), bit_of_each_byte);
      const __m256i index = _mm256_madd_epi16(_mm256_maddubs_epi16(bits, plane_weights), pair_sum);
      const __m256 from_low = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(low, index));
      const __m256 from_high = _mm256_castsi256_ps(_mm256_permutevar8x32_epi32(high, index));
      const __m256 upper_half = _mm256_castsi256_ps(_mm256_cmpgt_epi32(index, seven));
      const __m256i eight = _mm256_castps_si256(_mm256_blendv_ps(from_low, from_high, upper_half));
      if (half_offset && out == row_start) {
        _mm_store_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(eight));
        previous = eight;
      } else if (half_offset) {
        // The last four pixels of the step before and the first four of this one.
        _mm256_store_si256(reinterpret_cast<__m256i*>(out - 4),
                           _mm256_permute2x128_si256(previous, eight, 0x21));
        previous = eight;
      } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), eight);
      }
      out += 8;
    }
  }
  if (half_offset) {
    _mm_store_si128(reinterpret_cast<__m128i*>(out - 4), _mm256_extracti128_si256(previous, 1));
  }
}

// A row of colour indices, 32 pixels a step: each plane's four bytes go to every lane, a shuffle
// gives each output byte the plane byte of its pixel, and a compare with the pixel's own bit
// turns it into that plane's weight or 0.
__attribute__((target("avx2"))) void sourceRowAvx2(const Planes& planes, int first, int end,
                                                   uint8_t* out) {
  const __m256i byte_of_pixel = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bit_of_pixel = _mm256_set1_epi64x(static_cast<int64_t>(0x0102040810204080u));
  for (int at = first; at < end; at += 4, out += 32) {
    __m256i indices = _mm256_setzero_si256();
    for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
      int32_t four = 0;
      std::memcpy(&four, planes[static_cast<std::size_t>(k)] + at, sizeof four);
      const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(four), byte_of_pixel);
      const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit_of_pixel), bit_of_pixel);
      indices = _mm256_or_si256(indices,
                                _mm256_and_si256(set, _mm256_set1_epi8(static_cast<char>(1 << k))));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), indices);
  }
}
#else
void expandRowAvx2(const Planes&, int, const std::array<uint32_t, 16>&, uint32_t*) {}
void sourceRowAvx2(const Planes&, int, int, uint8_t*) {}
#endif

// A pattern byte as eight bytes in memory order, the leftmost pixel (bit 7) first: each byte is
// `set` where its bit is set and 0 elsewhere.
constexpr std::array<uint64_t, 256> bytesOfBits(uint8_t set) {
  std::array<uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value) {
    std::array<uint8_t, 8> bytes{};
    for (int pixel = 0; pixel < 8; ++pixel) {
      bytes[static_cast<std::size_t>(pixel)] = (value & (0x80 >> pixel)) ? set : 0;
    }
    table[static_cast<std::size_t>(value)] = platform::portable::bit_cast<uint64_t>(bytes);
  }
  return table;
}
constexpr std::array<uint64_t, 256> kBitBytes = bytesOfBits(1);
constexpr std::array<uint64_t, 256> kByteMasks = bytesOfBits(0xFF);
constexpr uint64_t kEachByte = 0x0101010101010101u;

// The display page's pixel rows as colour indices, one byte each (all 0 while the display is
// off): plane k's bits land as bit k of eight bytes at once, no bit crossing into a neighbour.
class GraphicsSources {
 public:
  GraphicsSources(const GraphicsVram& graphics, bool avx2, bool shown_off = false)
      : on_(graphics.displayOn() || shown_off), avx2_(avx2) {
    for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
      planes_[static_cast<std::size_t>(k)] = graphics.plane(graphics.displayPage(), k).data();
    }
  }

  // Row y's pixels from plane byte `from` to before `to` (the whole row unless asked), at the
  // same places in `out` as in a whole row; the AVX2 path takes whole steps of 32 pixels, so both
  // ends are moved out to a multiple of four bytes and a few pixels more may be written.
  void row(int y, uint8_t* out, int from = 0, int to = GraphicsVram::kBytesPerRow) const {
    if (avx2_) {
      from &= ~3;
      to = (to + 3) & ~3;
    }
    out += std::ptrdiff_t{8} * from;
    if (!on_) {
      std::memset(out, 0, std::size_t{8} * static_cast<std::size_t>(to - from));
      return;
    }
    const int first = y * GraphicsVram::kBytesPerRow;
    if (avx2_) {
      sourceRowAvx2(planes_, first + from, first + to, out);
      return;
    }
    for (int at = first + from; at < first + to; ++at, out += 8) {
      const uint64_t indices = kBitBytes[planes_[0][at]] | kBitBytes[planes_[1][at]] << 1 |
                               kBitBytes[planes_[2][at]] << 2 | kBitBytes[planes_[3][at]] << 3;
      std::memcpy(out, &indices, sizeof indices);
    }
  }

 private:
  bool on_;
  bool avx2_;  // the processor runs the 32-pixel path
  Planes planes_{};
};

// The display page's pixel rows through the colours of the moment.
class GraphicsRows {
 public:
  GraphicsRows(const GraphicsVram& graphics, bool avx2) : on_(graphics.displayOn()), avx2_(avx2) {
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      colours_[i] = graphics.colours16() ? analogColour(graphics.palette()[i])
                                         : digitalColour(static_cast<int>(i));
    }
    // Two neighbouring pixels at a time: a byte of two colour indices (the left one in the low
    // nibble) gives both colours in one word.
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
      pairs_[i] = uint64_t{colours_[i & 0x0F]} | uint64_t{colours_[i >> 4]} << 32;
    }
    for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
      planes_[static_cast<std::size_t>(k)] = graphics.plane(graphics.displayPage(), k).data();
    }
  }

  void row(int y, uint32_t* out) const {
    if (!on_) {
      std::fill(out, out + FrameComposer::kWidth, 0u);
      return;
    }
    const int first = y * GraphicsVram::kBytesPerRow;
    if (avx2_) {
      expandRowAvx2(planes_, first, colours_, out);
      return;
    }
    for (int at = first; at < first + GraphicsVram::kBytesPerRow; ++at, out += 8) {
      const uint32_t indices = kSpread[planes_[0][at]] | kSpread[planes_[1][at]] << 1 |
                               kSpread[planes_[2][at]] << 2 | kSpread[planes_[3][at]] << 3;
      for (int pair = 0; pair < 4; ++pair) {
        const uint64_t two = pairs_[(indices >> (8 * pair)) & 0xFF];
        std::memcpy(out + std::ptrdiff_t{2} * pair, &two, sizeof two);
      }
    }
  }

 private:
  bool on_;
  bool avx2_;  // the processor runs the eight-pixel path
  std::array<uint32_t, 16> colours_{};
  std::array<uint64_t, 256> pairs_{};
  Planes planes_{};
};

// A cell of one text row that shows something over the graphics.
struct TextCell {
  int column = 0;
  uint8_t invert = 0;  // FFh for a reverse cell
  uint32_t colour = 0;
  uint8_t source = 0;  // FrameComposer::kTextSource + the colour bits
  std::array<uint8_t, 16> glyph{};
};

inline __attribute__((always_inline)) void overlayCells(const TextCell* cells, std::size_t count,
                                                        int glyph_row, uint32_t* out) {
  const bool in_glyph = glyph_row >= 0 && glyph_row < 16;
  for (std::size_t i = 0; i < count; ++i) {
    const TextCell& cell = cells[i];
    const uint8_t bits = in_glyph ? cell.glyph[static_cast<std::size_t>(glyph_row)] : 0;
    setPixels(out + std::ptrdiff_t{8} * cell.column, static_cast<uint8_t>(bits ^ cell.invert),
              cell.colour);
  }
}

// The same blends compiled for AVX2, eight pixels in one register each; elsewhere never chosen.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void overlayAvx2(const TextCell* cells, std::size_t count,
                                                 int glyph_row, uint32_t* out) {
  overlayCells(cells, count, glyph_row, out);
}
#else
void overlayAvx2(const TextCell* cells, std::size_t count, int glyph_row, uint32_t* out) {
  overlayCells(cells, count, glyph_row, out);
}
#endif

// The cells of a text row that are drawn; blank and hidden cells cost nothing per pixel row.
class TextRow {
 public:
  void prepare(const platform::Machine& machine, int text_row, bool blink_on) {
    count_ = 0;
    const auto& characters = machine.textVram().characterPlane();
    const auto& attributes = machine.textVram().attributePlane();
    for (int column = 0; column < TextVram::kColumns; ++column) {
      const auto at = static_cast<std::size_t>(text_row * TextVram::kColumns + column) * 2;
      const uint8_t attribute = attributes[at];
      if ((attribute & 0x01) == 0 || ((attribute & 0x02) != 0 && !blink_on)) {
        continue;  // hidden, or blinking and in its off phase
      }
      TextCell& cell = cells_[count_];
      cell.glyph = cellGlyph(machine.characterGenerator(),
                             static_cast<uint16_t>(characters[at] | characters[at + 1] << 8));
      if (attribute & 0x08) {
        cell.glyph[15] = 0xFF;  // underline on the glyph's last row
      }
      cell.invert = (attribute & 0x04) != 0 ? 0xFF : 0x00;
      if (cell.invert == 0 && blank(cell.glyph)) {
        continue;
      }
      cell.column = column;
      cell.colour = textColour(attribute);
      cell.source = static_cast<uint8_t>(FrameComposer::kTextSource + (attribute >> 5));
      ++count_;
    }
  }

  // Lays pixel row `glyph_row` of the cells (outside 0..15: above or below the glyph) over `out`.
  // A reverse cell fills the whole row height in its colour and leaves its glyph's pixels to the
  // graphics.
  void overlay(int glyph_row, uint32_t* out, bool avx2) const {
    if (avx2) {
      overlayAvx2(cells_.data(), count_, glyph_row, out);
    } else {
      overlayCells(cells_.data(), count_, glyph_row, out);
    }
  }

  // The same over a row of colour sources.
  void overlaySources(int glyph_row, uint8_t* out) const {
    const bool in_glyph = glyph_row >= 0 && glyph_row < 16;
    for (std::size_t i = 0; i < count_; ++i) {
      const TextCell& cell = cells_[i];
      const uint8_t bits = in_glyph ? cell.glyph[static_cast<std::size_t>(glyph_row)] : 0;
      const uint64_t mask = kByteMasks[static_cast<uint8_t>(bits ^ cell.invert)];
      uint8_t* at = out + std::ptrdiff_t{8} * cell.column;
      uint64_t pixels = 0;
      std::memcpy(&pixels, at, sizeof pixels);
      pixels = (pixels & ~mask) | (cell.source * kEachByte & mask);
      std::memcpy(at, &pixels, sizeof pixels);
    }
  }

 private:
  std::array<TextCell, TextVram::kColumns> cells_{};
  std::size_t count_ = 0;
};

// Every pixel row, top to bottom: the graphics, then the text over them, at where_to(y); done(y,
// pixels) follows each row.
template <typename WhereTo, typename Done>
void composeEachRow(const platform::Machine& machine, FrameComposer::Phase phase, bool avx2,
                    WhereTo where_to, Done done) {
  const GraphicsRows graphics(machine.graphicsVram(), avx2);
  const int lines = machine.textVram().lineCount();
  const int height = textRowHeightPx(lines);
  const int glyph_top = glyphTopPx(lines);
  TextRow cells;
  for (int text_row = 0; text_row < lines; ++text_row) {
    cells.prepare(machine, text_row, phase.blink_on);
    for (int r = 0; r < height; ++r) {
      const int y = text_row * height + r;
      uint32_t* out = where_to(y);
      graphics.row(y, out);
      cells.overlay(r - glyph_top, out, avx2);
      done(y, out);
    }
  }
}

}  // namespace

FrameComposer::FrameComposer(Path path) : avx2_(path == Path::kFastest && processorHasAvx2()) {}

void FrameComposer::compose(const platform::Machine& machine, Frame frame, Phase phase) const {
  composeEachRow(
      machine, phase, avx2_,
      [frame](int y) { return frame.data() + static_cast<std::ptrdiff_t>(y) * kWidth; },
      [](int, const uint32_t*) {});
  if (phase.cursor) {
    drawCursor(machine.textVram(), frame);
  }
}

FrameComposer::SourceColours FrameComposer::sourceColours(const platform::Machine& machine) {
  const GraphicsVram& graphics = machine.graphicsVram();
  SourceColours colours{};
  for (std::size_t i = 0; i < kTextSource; ++i) {
    if (graphics.displayOn()) {
      colours[i] = graphics.colours16() ? analogColour(graphics.palette()[i])
                                        : digitalColour(static_cast<int>(i));
    }
  }
  for (std::size_t bits = 0; bits < 8; ++bits) {
    colours[kTextSource + bits] = textColour(static_cast<uint8_t>(bits << 5));
  }
  return colours;
}

void FrameComposer::composeSourceRows(const platform::Machine& machine, Phase phase,
                                      const std::function<void(int y, SourceRow row)>& take,
                                      Area area) const {
  const GraphicsSources graphics(machine.graphicsVram(), avx2_);
  const int lines = machine.textVram().lineCount();
  const int height = textRowHeightPx(lines);
  const int glyph_top = glyphTopPx(lines);
  const int first = std::max(area.top, 0);
  const int end = std::min(area.top + area.rows, lines * height);
  const int from_byte = std::clamp(area.left, 0, kWidth) / 8;
  const int to_byte = (std::clamp(area.left + area.columns, 0, kWidth) + 7) / 8;
  TextRow cells;
  std::array<uint8_t, kWidth> row{};
  for (int text_row = first / height; text_row * height < end; ++text_row) {
    cells.prepare(machine, text_row, phase.blink_on);
    const int row_top = text_row * height;
    for (int r = std::max(first - row_top, 0); r < std::min(end - row_top, height); ++r) {
      const int y = row_top + r;
      graphics.row(y, row.data(), from_byte, to_byte);
      cells.overlaySources(r - glyph_top, row.data());
      take(y, SourceRow(row));
    }
  }
}

void FrameComposer::indexRows(const GraphicsVram& graphics, int first_row, int rows,
                              uint8_t* out) const {
  const GraphicsSources indices(graphics, avx2_, true);
  for (int y = first_row; y < first_row + rows; ++y, out += kWidth) {
    indices.row(y, out);
  }
}

void FrameComposer::drawCursor(const TextVram& text, Frame frame) {
  const int cell = text.cursorOffset() / 2;
  if (!text.cursorVisible() || cell >= text.lineCount() * TextVram::kColumns) {
    return;
  }
  const int height = textRowHeightPx(text.lineCount());
  const int row_px = (cell / TextVram::kColumns) * height + glyphTopPx(text.lineCount());
  uint32_t* origin = frame.data() + std::ptrdiff_t{row_px} * kWidth +
                     std::ptrdiff_t{8} * (cell % TextVram::kColumns);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      origin[y * kWidth + x] ^= 0xFFFFFFu;
    }
  }
}

bool FrameComposer::anyBlinking(const TextVram& text) {
  for (int cell = 0; cell < text.lineCount() * TextVram::kColumns; ++cell) {
    if ((text.attrWord(cell) & 0x03) == 0x03) {
      return true;
    }
  }
  return false;
}

}  // namespace yomitas::host
