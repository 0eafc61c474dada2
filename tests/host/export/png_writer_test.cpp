// PNG files read back through libpng's full reader: 8-bit grey, the file's bytes row 0 first, and
// the text chunk describing the source (tEXt for Latin-1 text, iTXt for any other).
#include "host/export/formats/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

// What one read of a PNG yields. The defaults are values that a good read replaces, so a missing
// text chunk shows up as an empty key and a compression of -2, which is no libpng constant.
struct PngRead {
  bool ok = false;
  int bit_depth = 0;
  int colour_type = -1;
  std::vector<uint8_t> pixels;
  std::string text_key;
  std::string text;
  int text_compression = -2;  // PNG_TEXT_COMPRESSION_NONE (-1) for tEXt, PNG_ITXT_... for iTXt
};

// Only plain values live across the setjmp: the reader's failure jumps back here.
void readInto(png_structp png, png_infop info, std::FILE* file, PngRead& out) {
  // setjmp returns 0 when first called and the read goes on; a libpng error lands here again with
  // a nonzero value. Returning normally leaves ok false and lets readPng free its structures and
  // close the file.
  if (setjmp(png_jmpbuf(png)) != 0) {
    return;
  }
  png_init_io(png, file);
  // The identity transform asks libpng for no conversion, so depth, colour type and bytes are
  // those stored in the file.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  out.bit_depth = png_get_bit_depth(png, info);
  out.colour_type = png_get_color_type(png, info);
  png_bytepp rows = png_get_rows(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const std::size_t row_bytes = png_get_rowbytes(png, info);
  for (png_uint_32 y = 0; y < height; ++y) {
    // The rows belong to info and go when it is destroyed, hence the copy.
    out.pixels.insert(out.pixels.end(), rows[y], rows[y] + row_bytes);
  }
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  if (count == 1) {
    out.text_key = texts[0].key;
    // libpng puts the length in one of two fields by chunk type: text_length for tEXt, itxt_length
    // for iTXt.
    out.text.assign(texts[0].text, texts[0].compression == PNG_TEXT_COMPRESSION_NONE
                                       ? texts[0].text_length
                                       : texts[0].itxt_length);
    out.text_compression = texts[0].compression;
  }
  // Set last, so that true means no step above jumped out.
  out.ok = true;
}

// A file that does not open gives the default PngRead, whose ok is false, as a failed decode does.
PngRead readPng(const std::filesystem::path& path) {
  PngRead out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return out;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  readInto(png, info, file, out);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return out;
}

TEST(PngFile, ReadsBackAsGreyCountsWithTheDescriptionInItsText) {
  struct Case {
    const char* name;
    const char* path;
    int compression;
  };
  // é is U+00E9, which Latin-1 holds in one byte, so that path still fits tEXt; 検査 has no Latin-1
  // form and needs iTXt, whose text is UTF-8.
  const Case cases[] = {
      {"ascii path", "scans/CT01.IMG", PNG_TEXT_COMPRESSION_NONE},
      {"latin-1 path", "scans/café/CT01.IMG", PNG_TEXT_COMPRESSION_NONE},
      {"japanese path", "scans/検査/CT01.IMG", PNG_ITXT_COMPRESSION_NONE},
  };
  ScratchFolder folder;
  const auto samples = cornerImage();
  for (const auto& c : cases) {
    const auto path = folder / "out.png";
    testing::writeOutput(path, encodePng(sourceOf(samples), c.path));
    const PngRead read = readPng(path);
    ASSERT_TRUE(read.ok) << c.name;
    EXPECT_EQ(read.bit_depth, 8) << c.name;
    EXPECT_EQ(read.colour_type, PNG_COLOR_TYPE_GRAY) << c.name;
    EXPECT_EQ(read.pixels, std::vector<uint8_t>(samples.begin(), samples.end())) << c.name;
    EXPECT_EQ(read.text_key, "Description") << c.name;
    EXPECT_EQ(read.text_compression, c.compression) << c.name;
    if (c.compression == PNG_ITXT_COMPRESSION_NONE) {
      EXPECT_EQ(read.text, c.path) << c.name;
    } else {
      // libpng hands tEXt over as its Latin-1 bytes.
      EXPECT_EQ(read.text, std::string(c.path) == "scans/café/CT01.IMG"
                               ? std::string("scans/caf\xE9/CT01.IMG")
                               : std::string(c.path))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace yomitas::exporting
