#include "host/screen/screen_png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

std::vector<uint8_t> rgbBytes(std::span<const uint32_t> pixels) {
  std::vector<uint8_t> rgb(pixels.size() * 3);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
  }
  return rgb;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void flushNothing(png_structp) {}

// What libpng is given: the rows, and the palette when the rows are indices.
struct Encoding {
  int width = 0;
  int height = 0;
  int bytes_per_pixel = 1;
  const uint8_t* rows = nullptr;
  std::span<const uint32_t> palette;  // empty for RGB
};

// libpng reports a failure by longjmp back here; nothing between holds a destructor.
bool encode(const Encoding& encoding, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(encoding.width),
               static_cast<png_uint_32>(encoding.height), 8,
               encoding.palette.empty() ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 256> entries{};
  if (!encoding.palette.empty()) {
    for (std::size_t i = 0; i < encoding.palette.size(); ++i) {
      const uint32_t colour = encoding.palette[i];
      entries[i] = {static_cast<png_byte>(colour >> 16), static_cast<png_byte>(colour >> 8),
                    static_cast<png_byte>(colour)};
    }
    png_set_PLTE(png, info, entries.data(), static_cast<int>(encoding.palette.size()));
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  // A small window and hash: rows of a screen match the rows just above them, and deflate's
  // default tables (some 300 KB) would cost more to set up than this picture takes to compress.
  png_set_compression_window_bits(png, 13);
  png_set_compression_mem_level(png, 6);
  png_write_info(png, info);
  const std::size_t stride =
      static_cast<std::size_t>(encoding.width) * static_cast<std::size_t>(encoding.bytes_per_pixel);
  for (int y = 0; y < encoding.height; ++y) {
    png_write_row(png, encoding.rows + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

std::string encodePng(const Encoding& encoding) {
  std::string out;
  out.reserve(static_cast<std::size_t>(encoding.width * encoding.height) / 16);
  if (!encode(encoding, out)) {
    throw HostError("cannot encode a PNG of the screen");
  }
  return out;
}

}  // namespace

PaletteImage::PaletteImage(int width, int height)
    : width_(width), height_(height), last_row_(static_cast<std::size_t>(width)) {
  index_of_source_.fill(-1);
}

void PaletteImage::clear() {
  rows_ = 0;
  colours_ = 0;
  palette_.fill(0);
  slots_.fill(0);
  index_of_source_.fill(-1);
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
  if (indices_.empty()) {  // taken at the first row: an image never filled costs nothing
    indices_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  }
  uint8_t* out = indices_.data() + static_cast<std::size_t>(rows_++) * row.size();
  if (rows_ > 1 && std::equal(row.begin(), row.end(), last_row_.begin())) {
    std::memcpy(out, out - row.size(), row.size());  // screens repeat rows: blank, striped, ruled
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

bool PaletteImage::addSourceRow(std::span<const uint8_t> sources,
                                std::span<const uint32_t> colours) {
  assert(sources.size() == static_cast<std::size_t>(width_) && rows_ < height_);
  if (colours_ > 256) {
    return false;
  }
  if (indices_.empty()) {
    indices_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    last_sources_.resize(sources.size());
  }
  uint8_t* out = indices_.data() + static_cast<std::size_t>(rows_++) * sources.size();
  if (rows_ > 1 && std::equal(sources.begin(), sources.end(), last_sources_.begin())) {
    std::memcpy(out, out - sources.size(), sources.size());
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
  for (std::size_t x = 0; x < sources.size(); ++x) {
    int16_t index = index_of_source_[sources[x]];
    if (index < 0) {
      const int found = indexOf(colours[sources[x]]);
      if (found < 0) {
        return false;
      }
      index = static_cast<int16_t>(found);
      index_of_source_[sources[x]] = index;
    }
    out[x] = static_cast<uint8_t>(index);
  }
  return true;
}

std::string PaletteImage::png() const {
  assert(rows_ == height_ && colours_ <= 256);
  return encodePng(
      Encoding{width_, height_, 1, indices_.data(),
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
  const std::vector<uint8_t> rgb = rgbBytes(pixels);
  return encodePng(Encoding{width, height, 3, rgb.data(), {}});
}

}  // namespace yomitas::host
