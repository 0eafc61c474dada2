// Every format gives the same bytes for the same input, however often it is written: nothing in
// a file comes from the clock, a random source or the memory the writer happened to get.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "export_rig.h"
#include "host/export/formats/csv_writer.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/nifti_writer.h"
#include "host/export/formats/png_writer.h"
#include "host/export/formats/tiff_writer.h"

namespace yomitas::exporting {
namespace {

TEST(Determinism, EachFormatWrittenTwiceGivesTheSameBytes) {
  testing::ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {testing::cornerImage(0),
                                                   testing::cornerImage(5)};
  const std::vector<SourceImage> frames = {testing::sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           testing::sourceOf(samples[1], "scans/B.IMG", "B.IMG")};
  const DicomPlace place{"2.25.1", "2.25.2", 1};
  const ExportSettings settings;
  using Writer = std::function<void(const std::filesystem::path&)>;
  const std::vector<std::pair<std::string, Writer>> formats = {
      {"dicom", [&](const auto& p) { writeDicomImage(p, frames[0], settings, place); }},
      {"dicom stack", [&](const auto& p) { writeDicomStack(p, frames, "scans", settings, place); }},
      {"nifti", [&](const auto& p) { writeNifti(p, frames, "scans", settings); }},
      {"tiff", [&](const auto& p) { writeTiff(p, frames, settings); }},
      {"png", [&](const auto& p) { writePng(p, frames[0]); }},
      {"csv", [&](const auto& p) { writeCountsCsv(p, frames[0]); }},
  };
  for (const auto& [name, write] : formats) {
    write(folder / "first");
    write(folder / "second");
    const auto first = testing::fileBytes(folder / "first");
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_EQ(first, testing::fileBytes(folder / "second")) << name;
  }
}

}  // namespace
}  // namespace yomitas::exporting
