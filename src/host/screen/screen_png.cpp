#include "host/screen/screen_png.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "host/screen/processor.h"
#include "host/support/deflate.h"
#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

// The rows as PNG stores them: each row's filter byte (0, none) and its pixels.
std::vector<uint8_t> rgbRows(std::span<const uint32_t> pixels, int width, int height) {
  const auto stride = static_cast<std::size_t>(width) * 3 + 1;
  std::vector<uint8_t> rows(stride * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    uint8_t* rgb = rows.data() + i / static_cast<std::size_t>(width) * stride + 1 +
                   i % static_cast<std::size_t>(width) * 3;
    rgb[0] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[2] = static_cast<uint8_t>(pixels[i]);
  }
  return rows;
}

void appendWord(std::string& out, uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += static_cast<char>(word >> shift);
  }
}

// A chunk: its length, type and data, and the CRC of the type and data.
void appendChunk(std::string& out, const char (&type)[5], std::string_view data) {
  appendWord(out, static_cast<uint32_t>(data.size()));
  const std::size_t from = out.size();
  out.append(type, 4);
  out.append(data);
  appendWord(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(out.data() + from),
                                              static_cast<uInt>(out.size() - from))));
}

// What the file holds: the rows (each with its filter byte), and the palette when the rows are
// indices.
struct Encoding {
  int width = 0;
  int height = 0;
  std::span<const uint8_t> rows;
  std::span<const uint32_t> palette;  // empty for RGB
};

std::string encodePng(const Encoding& encoding) {
  std::string out = "\x89PNG\r\n\x1A\n";
  std::string header;
  appendWord(header, static_cast<uint32_t>(encoding.width));
  appendWord(header, static_cast<uint32_t>(encoding.height));
  // 8 bits, palette (3) or RGB (2), deflate, adaptive filtering, no interlace.
  header += {'\x08', encoding.palette.empty() ? '\x02' : '\x03', '\0', '\0', '\0'};
  appendChunk(out, "IHDR", header);
  if (!encoding.palette.empty()) {
    std::string entries;
    for (const uint32_t colour : encoding.palette) {
      entries += {static_cast<char>(colour >> 16), static_cast<char>(colour >> 8),
                  static_cast<char>(colour)};
    }
    appendChunk(out, "PLTE", entries);
  }
  const std::vector<uint8_t> stream = zlibStream(encoding.rows);
  appendChunk(out, "IDAT",
              std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
  appendChunk(out, "IEND", "");
  return out;
}

#if defined(__x86_64__)
// Indices of the sources from `from` on, 32 at a time through two 16-entry shuffles, as long as
// every source of a step has an index already; returns where it stopped (at a step with a new
// source, or fewer than 32 from the end).
__attribute__((target("avx2"))) std::size_t indexKnownSourcesAvx2(
    const std::array<uint8_t, 32>& known, std::span<const uint8_t> sources, std::size_t from,
    uint8_t* out) {
  const __m256i low =
      _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(known.data())));
  const __m256i high = _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(known.data() + 16)));
  const __m256i fifteen = _mm256_set1_epi8(15);
  const __m256i last = _mm256_set1_epi8(31);
  const __m256i unknown = _mm256_set1_epi8(static_cast<char>(0xFF));
  for (; from + 32 <= sources.size(); from += 32) {
    const __m256i source =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sources.data() + from));
    const __m256i index =
        _mm256_blendv_epi8(_mm256_shuffle_epi8(low, source), _mm256_shuffle_epi8(high, source),
                           _mm256_cmpgt_epi8(source, fifteen));
    const __m256i in_table = _mm256_cmpeq_epi8(_mm256_min_epu8(source, last), source);
    const __m256i indexed = _mm256_andnot_si256(_mm256_cmpeq_epi8(index, unknown), in_table);
    if (_mm256_movemask_epi8(indexed) != -1) {
      return from;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + from), index);
  }
  return from;
}
#else
std::size_t indexKnownSourcesAvx2(const std::array<uint8_t, 32>&, std::span<const uint8_t>,
                                  std::size_t from, uint8_t*) {
  return from;
}
#endif

}  // namespace

PaletteImage::PaletteImage(int width, int height, Path path)
    : width_(width),
      height_(height),
      last_row_(static_cast<std::size_t>(width)),
      avx2_(path == Path::kFastest && processorHasAvx2()) {
  index_of_source_.fill(-1);
  known_sources_.fill(kUnknown);
}

void PaletteImage::clear() {
  rows_ = 0;
  colours_ = 0;
  palette_.fill(0);
  slots_.fill(0);
  index_of_source_.fill(-1);
  known_sources_.fill(kUnknown);
}

// An open-addressed table twice the palette's size, so a search always ends at an empty slot.
int PaletteImage::indexOf(uint32_t colour) {
  std::size_t slot = (colour * 0x9E3779B1u) >> (32 - kSlotBits);
  for (;;) {
    const int held = slots_[slot];
    if (held == 0) {
      if (colours_ == 256) {
        return -1;
      }
      palette_[static_cast<std::size_t>(colours_)] = colour;
      slots_[slot] = static_cast<uint16_t>(++colours_);
      return colours_ - 1;
    }
    if (palette_[static_cast<std::size_t>(held - 1)] == colour) {
      return held - 1;
    }
    slot = (slot + 1) & (slots_.size() - 1);
  }
}

bool PaletteImage::addRow(std::span<const uint32_t> row) {
  assert(row.size() == static_cast<std::size_t>(width_) && rows_ < height_);
  if (colours_ > 256) {
    return false;
  }
  uint8_t* out = nextRow();
  if (rows_ > 1 && std::equal(row.begin(), row.end(), last_row_.begin())) {
    std::memcpy(out, out - row.size() - 1,
                row.size());  // screens repeat rows: blank, striped, ruled
    return true;
  }
  std::copy(row.begin(), row.end(), last_row_.begin());
  // A run of one colour at a time: one look-up and one fill for each.
  for (std::size_t x = 0; x < row.size();) {
    const uint32_t colour = row[x];
    std::size_t end = x + 1;
    while (end < row.size() && row[end] == colour) {
      ++end;
    }
    const int index = indexOf(colour);
    if (index < 0) {
      colours_ = 257;
      return false;
    }
    std::memset(out + x, index, end - x);
    x = end;
  }
  return true;
}

uint8_t* PaletteImage::nextRow() {
  const std::size_t stride = static_cast<std::size_t>(width_) + 1;
  if (indices_.empty()) {  // taken at the first row: an image never filled costs nothing
    indices_.resize(stride * static_cast<std::size_t>(height_));  // filter bytes 0: none
  }
  return indices_.data() + static_cast<std::size_t>(rows_++) * stride + 1;
}

bool PaletteImage::addSourceRow(std::span<const uint8_t> sources,
                                std::span<const uint32_t> colours) {
  assert(sources.size() == static_cast<std::size_t>(width_) && rows_ < height_);
  if (colours_ > 256) {
    return false;
  }
  if (last_sources_.empty()) {
    last_sources_.resize(sources.size());
  }
  uint8_t* out = nextRow();
  if (rows_ > 1 && std::equal(sources.begin(), sources.end(), last_sources_.begin())) {
    std::memcpy(out, out - sources.size() - 1, sources.size());
    return true;
  }
  std::copy(sources.begin(), sources.end(), last_sources_.begin());
  if (!indexSources(sources, colours, out)) {
    colours_ = 257;
    return false;
  }
  return true;
}

// A source's index is fixed where it first shows, left to right and top to bottom, which is
// where its colour first shows unless another source of that colour came before it: the palette
// comes out in the order addRow gives it.
bool PaletteImage::indexSources(std::span<const uint8_t> sources, std::span<const uint32_t> colours,
                                uint8_t* out) {
  for (std::size_t x = 0; x < sources.size();) {
    if (avx2_) {
      x = indexKnownSourcesAvx2(known_sources_, sources, x, out);
    }
    // One step (or the rest of the row) a source at a time, giving new sources their indices.
    for (const std::size_t end = std::min(sources.size(), x + 32); x < end; ++x) {
      const uint8_t source = sources[x];
      int16_t index = index_of_source_[source];
      if (index < 0) {
        const int found = indexOf(colours[source]);
        if (found < 0) {
          return false;
        }
        index = static_cast<int16_t>(found);
        index_of_source_[source] = index;
        if (source < known_sources_.size()) {
          known_sources_[source] = static_cast<uint8_t>(index);
        }
      }
      out[x] = static_cast<uint8_t>(index);
    }
  }
  return true;
}

std::span<const uint8_t> PaletteImage::indexRow(int y) const {
  assert(rows_ == height_ && y >= 0 && y < height_);
  const std::size_t stride = static_cast<std::size_t>(width_) + 1;
  return {indices_.data() + static_cast<std::size_t>(y) * stride + 1,
          static_cast<std::size_t>(width_)};
}

std::string PaletteImage::png() const {
  assert(rows_ == height_ && colours_ <= 256);
  return encodePng(
      Encoding{width_, height_, indices_,
               std::span<const uint32_t>(palette_.data(), static_cast<std::size_t>(colours_))});
}

std::string encodeScreenPng(std::span<const uint32_t> pixels, int width, int height) {
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  PaletteImage image(width, height);
  bool fits = true;
  for (int y = 0; y < height && fits; ++y) {
    fits =
        image.addRow(pixels.subspan(static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                                    static_cast<std::size_t>(width)));
  }
  if (fits) {
    return image.png();
  }
  const std::vector<uint8_t> rows = rgbRows(pixels, width, height);
  return encodePng(Encoding{width, height, rows, {}});
}

}  // namespace yomitas::host
