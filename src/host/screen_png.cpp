/*
 * Turns 32-bit pixels into the bytes of a PNG file held in a string. Each pixel is first reduced
 * to a one-byte palette index; at the 257th colour that attempt is dropped and the pixels are
 * unpacked to three bytes each. Either form goes to libpng as plain rows, and a write callback
 * appends what libpng produces to the string. A libpng failure comes back as false and is thrown
 * as HostError only after the libpng structures are freed.
 */
#include "host/screen_png.h"

#include <png.h>

#include <array>
#include <cassert>
#include <csetjmp>
#include <optional>
#include <vector>

#include "host/host_error.h"

namespace yomitas::host {
namespace {

struct Palette {
  std::array<uint32_t, 256> colours{};
  int count = 0;
};

// Each pixel as its palette index; nothing when there are more than 256 colours. Neighbouring
// pixels mostly share a colour, so the last one found is tried first.
std::optional<Palette> paletteIndices(std::span<const uint32_t> pixels,
                                      std::vector<uint8_t>& indices) {
  Palette palette;
  indices.resize(pixels.size());
  uint32_t last_colour = 0;
  // The -1 marks that nothing has been found yet: without it a first pixel of 0 would equal
  // last_colour and be stored as index 255 with no palette entry.
  int last_index = -1;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const uint32_t colour = pixels[i];
    if (colour != last_colour || last_index < 0) {
      last_index = 0;
      while (last_index < palette.count &&
             palette.colours[static_cast<std::size_t>(last_index)] != colour) {
        ++last_index;
      }
      // Reaching count means the colour is new and takes the next index: red, red, blue, red
      // become 0, 0, 1, 0.
      if (last_index == palette.count) {
        // Indices 0 to 255 fill a byte, so one more colour ends the attempt; indices is then only
        // partly filled, and the caller overwrites it.
        if (palette.count == 256) {
          return std::nullopt;
        }
        palette.colours[static_cast<std::size_t>(palette.count++)] = colour;
      }
      last_colour = colour;
    }
    indices[i] = static_cast<uint8_t>(last_index);
  }
  return palette;
}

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

// Given to libpng because its default flush would treat the string pointer as a FILE.
void flushNothing(png_structp) {}

// What libpng is given: the rows, and the palette when the rows are indices.
struct Encoding {
  int width = 0;
  int height = 0;
  int bytes_per_pixel = 1;
  const uint8_t* rows = nullptr;
  const Palette* palette = nullptr;  // null for RGB
};

// libpng reports a failure by longjmp back here; nothing between holds a destructor.
bool encode(const Encoding& encoding, std::string& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // png_jmpbuf needs a valid png, so setjmp runs only once both structures exist. A later libpng
  // error lands here too, with out holding whatever was written before it.
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, appendBytes, flushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(encoding.width),
               static_cast<png_uint_32>(encoding.height), 8,
               encoding.palette != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, 256> entries{};
  if (encoding.palette != nullptr) {
    for (int i = 0; i < encoding.palette->count; ++i) {
      const uint32_t colour = encoding.palette->colours[static_cast<std::size_t>(i)];
      entries[static_cast<std::size_t>(i)] = {static_cast<png_byte>(colour >> 16),
                                              static_cast<png_byte>(colour >> 8),
                                              static_cast<png_byte>(colour)};
    }
    png_set_PLTE(png, info, entries.data(), encoding.palette->count);
  }
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 1);
  png_write_info(png, info);
  // Bytes in a row: 640 pixels take 640 as indices and 1920 as RGB.
  const std::size_t stride =
      static_cast<std::size_t>(encoding.width) * static_cast<std::size_t>(encoding.bytes_per_pixel);
  for (int y = 0; y < encoding.height; ++y) {
    png_write_row(png, encoding.rows + static_cast<std::size_t>(y) * stride);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string encodeScreenPng(std::span<const uint32_t> pixels, int width, int height) {
  assert(pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  std::vector<uint8_t> bytes;
  const std::optional<Palette> palette = paletteIndices(pixels, bytes);
  if (!palette) {
    bytes = rgbBytes(pixels);
  }
  std::string out;
  out.reserve(bytes.size() / 8);
  // Holds pointers into bytes and palette, so both must stay unchanged until encode returns.
  const Encoding encoding{width, height, palette ? 1 : 3, bytes.data(),
                          palette ? &*palette : nullptr};
  if (!encode(encoding, out)) {
    throw HostError("cannot encode a PNG of the screen");
  }
  return out;
}

}  // namespace yomitas::host
