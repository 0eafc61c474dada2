// TIFF files read back through libtiff: one page per image in order, each the file's bytes, 8-bit
// grey, deflate, with the image described in ImageDescription and its DOS name in DocumentName,
// both ASCII, and the pixel spacing as resolution when one is given.
#include "host/export/formats/tiff_writer.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

// One TIFF directory as libtiff reports it. A tag that is absent leaves its field at the default;
// the two flags tell an absent tag from one that holds 0, as the first page's number does.
struct Page {
  std::vector<uint8_t> pixels;
  std::string description;
  std::string document_name;
  uint16_t bits = 0;
  uint16_t compression = 0;
  uint16_t photometric = 0;
  bool resolution = false;  // XResolution there
  float x_resolution = 0;
  uint16_t resolution_unit = 0;
  bool page_number = false;  // PageNumber there
  uint16_t page = 0;
  uint16_t pages = 0;
};

// Reads each directory of the file in order. A file that cannot be opened gives no pages, which
// the callers' checks of the page count catch.
std::vector<Page> readPages(const std::filesystem::path& path) {
  std::vector<Page> pages;
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  if (!tiff) {
    return pages;
  }
  // TIFFOpen has already read the first directory, so the body runs before TIFFReadDirectory moves
  // on; that call stops returning 1 after the last page.
  do {
    Page page;
    uint32_t width = 0;
    uint32_t height = 0;
    // libtiff hands out pointers to strings the open file owns. They are copied into the page
    // below, before the next directory replaces them.
    char* description = nullptr;
    char* document_name = nullptr;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff.get(), TIFFTAG_BITSPERSAMPLE, &page.bits);
    TIFFGetField(tiff.get(), TIFFTAG_COMPRESSION, &page.compression);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &page.photometric);
    // TIFFGetField returns 1 for a tag that is set and does not fill in a default, so this tells
    // whether the writer wrote the tag.
    page.resolution = TIFFGetField(tiff.get(), TIFFTAG_XRESOLUTION, &page.x_resolution) == 1;
    TIFFGetField(tiff.get(), TIFFTAG_RESOLUTIONUNIT, &page.resolution_unit);
    // PageNumber holds two values, the page's index and the total, so it takes two pointers.
    page.page_number = TIFFGetField(tiff.get(), TIFFTAG_PAGENUMBER, &page.page, &page.pages) == 1;
    if (TIFFGetField(tiff.get(), TIFFTAG_IMAGEDESCRIPTION, &description) == 1) {
      page.description = description;
    }
    if (TIFFGetField(tiff.get(), TIFFTAG_DOCUMENTNAME, &document_name) == 1) {
      page.document_name = document_name;
    }
    // Sized for one byte a pixel, which fits the 8-bit grey pages the tests write; a wider sample
    // would overrun the buffer in the scanline reads below. The cast makes the product 64-bit
    // before it can wrap.
    page.pixels.resize(static_cast<std::size_t>(width) * height);
    for (uint32_t row = 0; row < height; ++row) {
      TIFFReadScanline(tiff.get(), page.pixels.data() + static_cast<std::size_t>(row) * width, row);
    }
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tiff.get()) == 1);
  return pages;
}

TEST(TiffFile, PagesReadBackToTheFilesBytesWithTheirTags) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1)};
  const std::vector<SourceImage> frames = {sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           sourceOf(samples[1], "scans/B.IMG", "B.IMG")};
  ExportSettings settings;
  settings.pixel_spacing_mm = 2.5;  // 4 pixels a centimetre
  // The same frames are written as a single image and as a stack, since only the stack is to have
  // page numbers.
  for (const std::size_t count : {std::size_t{1}, std::size_t{2}}) {
    const auto path = folder / ("out" + std::to_string(count) + ".tif");
    testing::writeOutput(path, encodeTiff(std::span(frames).first(count), settings));
    const auto pages = readPages(path);
    ASSERT_EQ(pages.size(), count);
    for (std::size_t k = 0; k < count; ++k) {
      EXPECT_EQ(pages[k].pixels, std::vector<uint8_t>(samples[k].begin(), samples[k].end())) << k;
      EXPECT_EQ(pages[k].description, frames[k].dos_name);
      EXPECT_EQ(pages[k].bits, 8);
      EXPECT_EQ(pages[k].compression, COMPRESSION_ADOBE_DEFLATE);
      EXPECT_EQ(pages[k].photometric, PHOTOMETRIC_MINISBLACK);
      EXPECT_FLOAT_EQ(pages[k].x_resolution, 4.0F);
      EXPECT_EQ(pages[k].resolution_unit, RESUNIT_CENTIMETER);
      // A stack's pages are numbered from 0, as TIFF counts them; one image has no number.
      EXPECT_EQ(pages[k].page_number, count > 1) << k;
      // For the stack of two the pairs are (0, 2) and (1, 2).
      if (count > 1) {
        EXPECT_EQ(pages[k].page, k) << k;
        EXPECT_EQ(pages[k].pages, count) << k;
      }
    }
  }
}

// Beyond a classic TIFF's pages or bytes the file is BigTIFF ("II" then 43), its pages the same;
// the limits are lowered here so that two small pages cross them.
TEST(TiffFile, StackBeyondClassicLimitsIsBigTiff) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1)};
  const std::vector<SourceImage> frames = {sourceOf(samples[0], "scans/A.IMG"),
                                           sourceOf(samples[1], "scans/B.IMG")};
  struct Case {
    const char* name;
    // The page limit, then the byte limit.
    ClassicTiffLimits limits;
    uint8_t version;
  };
  // Two frames go into each file. The second case allows one page and leaves bytes at 2^32, the
  // reach of classic 32-bit offsets; the third leaves pages at 65535 and allows 2 * 65536 = 131072
  // bytes, just the undeflated pixels of two 256 by 256 images with nothing over for header and
  // tags. So each crosses one limit alone.
  const Case cases[] = {
      {"within", {}, 42},
      {"more pages", {1, uint64_t{1} << 32}, 43},
      {"more bytes", {65535, 2 * 65536}, 43},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / (std::string(c.name) + ".tif");
    ExportSettings settings;
    // Makes the description the source path, which the loop below compares with frames[k].path.
    settings.source_paths = true;
    const std::vector<uint8_t> bytes = encodeTiff(frames, settings, c.limits);
    // Guards the index below: an assertion that fails ends the test before bytes[2] is touched.
    ASSERT_GT(bytes.size(), 4u);
    // The version is a 16-bit number after the two byte-order letters; in an "II" file its low
    // byte comes first, at index 2.
    EXPECT_EQ(bytes[2], c.version);
    testing::writeOutput(path, bytes);
    const auto pages = readPages(path);
    ASSERT_EQ(pages.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(pages[k].pixels, std::vector<uint8_t>(samples[k].begin(), samples[k].end())) << k;
      EXPECT_EQ(pages[k].description, frames[k].path);
    }
  }
}

// The description is the DOS name unless --source-paths; any character beyond ASCII is escaped
// \uxxxx, a backslash doubled. No spacing given, no resolution tags.
TEST(TiffFile, TextIsAsciiAndNoSpacingClaimsNoResolution) {
  // The path and DOS name go in; the description and document name are what must come back.
  struct Case {
    const char* name;
    bool source_paths;
    std::optional<double> spacing;
    const char* path;
    const char* dos_name;
    const char* description;
    const char* document_name;
  };
  // The half-width kana are two characters, U+FF76 and U+FF9E, so two escapes. The emoji, U+1F600,
  // does not fit four digits and takes a capital U with eight. The path's single backslash,
  // written twice in C++, comes back as two. The last case also shows that source paths change the
  // description while DocumentName stays the DOS name.
  const Case cases[] = {
      {"defaults", false, std::nullopt, "scans/CT01.IMG", "CT01.IMG", "CT01.IMG", "CT01.IMG"},
      {"a kana DOS name", false, std::nullopt, "scans/x.IMG", "ｶﾞ.IMG", "\\uff76\\uff9e.IMG",
       "\\uff76\\uff9e.IMG"},
      {"source paths", true, 2.5, "検査/a\\b😀.IMG", "A_B~1.IMG",
       "\\u691c\\u67fb/a\\\\b\\U0001f600.IMG", "A_B~1.IMG"},
  };
  ScratchFolder folder;
  const auto samples = cornerImage();
  for (const Case& c : cases) {
    ExportSettings settings;
    settings.source_paths = c.source_paths;
    settings.pixel_spacing_mm = c.spacing;
    const std::vector<SourceImage> frames = {sourceOf(samples, c.path, c.dos_name)};
    const auto path = folder / "out.tif";
    testing::writeOutput(path, encodeTiff(frames, settings));
    const auto pages = readPages(path);
    ASSERT_EQ(pages.size(), 1U) << c.name;
    EXPECT_EQ(pages[0].description, c.description) << c.name;
    EXPECT_EQ(pages[0].document_name, c.document_name) << c.name;
    // x_resolution alone could not show this, as its default of 0 would look the same as an absent
    // tag; the flag must be true in the 2.5 mm case and false in the two without spacing.
    EXPECT_EQ(pages[0].resolution, c.spacing.has_value()) << c.name;
  }
}

}  // namespace
}  // namespace yomitas::exporting
