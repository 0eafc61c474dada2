// The counts as CSV and the summary's rows, compared as text.
#include "host/export/formats/csv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::sourceOf;

// Compares the counts CSV and the summary rows with text that is written out or built without the
// encoder, so number format, column order, quoting and CRLF line ends are all held fixed. The
// encoded bytes become a string first, and a small helper cuts single lines out of it, counted
// from zero and without their line end.
std::string line(const std::string& text, std::size_t number) {
  std::size_t at = 0;
  for (std::size_t k = 0; k < number; ++k) {
    // The + 2 steps over the CRLF just found, so number must be below the count of line ends: a
    // failed find would wrap round to the start of the text.
    at = text.find("\r\n", at) + 2;
  }
  return text.substr(at, text.find("\r\n", at) - at);
}

TEST(CountsCsv, HoldsTwoHundredFiftySixLinesOfCountsRowZeroFirst) {
  const auto samples = cornerImage();
  const std::vector<uint8_t> bytes = encodeCountsCsv(sourceOf(samples));
  const std::string text(bytes.begin(), bytes.end());
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  EXPECT_EQ(lines, 256U);
  // With the count of 256, this shows that no unterminated text follows the last row.
  EXPECT_TRUE(text.ends_with("\r\n"));
  EXPECT_TRUE(line(text, 0).starts_with("11,1,2,3,4,"));
  EXPECT_TRUE(line(text, 0).ends_with(",250,0,1,2,3,22"));
  EXPECT_TRUE(line(text, 1).starts_with("2,3,4,"));
  EXPECT_TRUE(line(text, 255).starts_with("33,9,10,"));
  EXPECT_TRUE(line(text, 255).ends_with(",9,10,11,44"));
}

TEST(CountsCsv, WritesEveryCountInDecimalWithoutPadding) {
  // Each row holds every count from 0 to 255, in another order in each row.
  viewer::CountImage samples{};
  std::string expected;
  for (std::size_t y = 0; y < 256; ++y) {
    for (std::size_t x = 0; x < 256; ++x) {
      // 7 is odd, so 7 * x takes each value modulo 256 once as x runs over a row. In row 0, x = 37
      // gives 259, which wraps to 3.
      const auto count = static_cast<uint8_t>((7 * x + y) % 256);
      samples[256 * y + x] = count;
      expected += std::to_string(count) + (x == 255 ? "\r\n" : ",");
    }
  }
  const std::vector<uint8_t> bytes = encodeCountsCsv(sourceOf(samples));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(SummaryRow, NamesTheImageAndItsCountsWithRfc4180Quoting) {
  viewer::CountImage samples{};
  samples[0] = 200;
  samples[1] = 55;
  samples[65535] = 1;
  auto image = sourceOf(samples, "scans/a,\"b\".IMG", "A_B.IMG");
  // Differs from the 65536 samples, so the size column must come from this field.
  image.size_bytes = 70000;
  EXPECT_EQ(summaryHeader(),
            "path,dos_name,size_bytes,max_counts,total_counts,mean_counts,nonzero_samples,"
            "output,file_id,frame\r\n");
  // 256 / 65536 = 0.00390625.
  EXPECT_EQ(summaryRow(image, "out/S0001/I0002", "S0001\\I0002"),
            "\"scans/a,\"\"b\"\".IMG\",A_B.IMG,70000,200,256,0.0039,3,out/S0001/I0002,"
            "S0001\\I0002,\r\n");
  // Without a file ID or frame both columns stay empty, but their commas remain.
  EXPECT_EQ(summaryRow(image, "out/a.dcm"),
            "\"scans/a,\"\"b\"\".IMG\",A_B.IMG,70000,200,256,0.0039,3,out/a.dcm,,\r\n");
  EXPECT_EQ(summaryRow(image, "out/scans.nii.gz", "", 12),
            "\"scans/a,\"\"b\"\".IMG\",A_B.IMG,70000,200,256,0.0039,3,out/scans.nii.gz,,12\r\n");
  viewer::CountImage full{};
  full.fill(255);
  EXPECT_EQ(summaryRow(sourceOf(full, "検査/画像.IMG", "ｶﾞｿﾞｳ.IMG"), ""),
            "検査/画像.IMG,ｶﾞｿﾞｳ.IMG,65536,255,16711680,255.0000,65536,,,\r\n");
}

TEST(CsvField, QuotesOnlyWhatNeedsIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
      {"", ""},
  };
  for (const auto& [text, field] : cases) {
    EXPECT_EQ(csvField(text), field) << text;
  }
}

}  // namespace
}  // namespace yomitas::exporting
