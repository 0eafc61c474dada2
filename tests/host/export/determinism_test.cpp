// Every format gives the same bytes for the same input, however often it is encoded: nothing in
// a file comes from the clock, a random source or the memory the writer happened to get. Each
// format goes through the encoder its executable runs, one image and, where it stacks, a stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/export/formats/basic_encoders.h"
#include "host/export/formats/helper_encoders.h"
#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

TEST(Determinism, EachFormatEncodedTwiceGivesTheSameBytes) {
  const std::vector<viewer::CountImage> samples = {testing::cornerImage(0),
                                                   testing::cornerImage(5)};
  const std::vector<SourceImage> frames = {testing::sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           testing::sourceOf(samples[1], "scans/B.IMG", "B.IMG")};
  const ExportSettings settings;
  for (const FormatRow& row : kFormats) {
    if (!writesFiles(row.format)) {
      continue;
    }
    const EncoderSet& encoders =
        row.writer == FormatWriter::kHelper ? helperEncoders() : basicEncoders();
    std::vector<ExportOutput> outputs = {{std::span(frames).first(1), false, "scans", {}}};
    if (row.stacks) {
      outputs.push_back({frames, true, "scans", {}});
    }
    for (const ExportOutput& output : outputs) {
      SCOPED_TRACE(std::string(row.name) + (output.stack ? " stack" : ""));
      Warnings warnings;
      const std::vector<uint8_t> first = encoders.encoderOf(row.format)(output, settings, warnings);
      EXPECT_FALSE(first.empty());
      EXPECT_EQ(first, encoders.encoderOf(row.format)(output, settings, warnings));
    }
  }
}

}  // namespace
}  // namespace yomitas::exporting
