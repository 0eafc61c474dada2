// DICOM files checked by dciodvfy and read back through DCMTK: the pixel data is the file's
// bytes, frames in order, and the attributes the writer promises are there with their values.
#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/export/formats/export_error.h"
#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

const DicomPlace kPlace{"2.25.1", "2.25.2", 7};

Warnings writeImage(const std::filesystem::path& path, const SourceImage& image,
                    const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path, encodeDicomImage(image, settings, kPlace, warnings));
  return warnings;
}

void writeStack(const std::filesystem::path& path, std::span<const SourceImage> frames,
                const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path, encodeDicomStack(frames, "scans", settings, kPlace, warnings));
}

std::string text(DcmDataset& dataset, const DcmTagKey& tag) {
  OFString value;
  if (dataset.findAndGetOFStringArray(tag, value).bad()) {
    return "<absent>";
  }
  return value.c_str();
}

std::vector<uint8_t> pixels(DcmDataset& dataset) {
  const Uint8* data = nullptr;
  unsigned long count = 0;
  if (dataset.findAndGetUint8Array(DCM_PixelData, data, &count).bad()) {
    return {};
  }
  return {data, data + count};
}

struct DicomCase {
  const char* name;
  int frames;  // 1: a single image; more: a stack
  ExportSettings settings;
};

std::ostream& operator<<(std::ostream& out, const DicomCase& c) {
  return out << c.name;
}

class DicomValidity : public ::testing::TestWithParam<DicomCase> {};

// dciodvfy checks the file against the IOD its SOP Class names; any "Error" fails.
TEST_P(DicomValidity, PassesDciodvfyWithoutError) {
  const DicomCase& c = GetParam();
  ScratchFolder folder;
  std::vector<viewer::CountImage> samples;
  for (int k = 0; k < c.frames; ++k) {
    samples.push_back(cornerImage(k));
  }
  std::vector<SourceImage> images;
  for (int k = 0; k < c.frames; ++k) {
    images.push_back(
        sourceOf(samples[static_cast<std::size_t>(k)], "scans/F" + std::to_string(k) + ".IMG"));
  }
  const auto path = folder / "out.dcm";
  if (c.frames == 1) {
    writeImage(path, images.front(), c.settings);
  } else {
    writeStack(path, images, c.settings);
  }
  const auto result = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + path.string());
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(c.frames == 1 ? "SCImage" : "MultiframeGrayscaleByteSCImage"),
            std::string::npos)
      << result.output;
}

ExportSettings named(std::string name, int32_t width = 256) {
  ExportSettings settings;
  settings.patient_name = std::move(name);
  settings.patient_id = "ID-42";
  settings.width = width;
  settings.modality = "NM";
  settings.pixel_spacing_mm = 2.5;
  return settings;
}

INSTANTIATE_TEST_SUITE_P(Files, DicomValidity,
                         ::testing::Values(DicomCase{"single_defaults", 1, {}},
                                           DicomCase{"single_named", 1, named("Yamada^Taro")},
                                           DicomCase{"single_japanese_name", 1, named("山田^太郎")},
                                           DicomCase{"single_no_window", 1, named("", 0)},
                                           DicomCase{"stack_of_one", 2, {}},
                                           DicomCase{"stack_of_three_named", 3,
                                                     named("山田^太郎")}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DicomImage, ReadsBackThroughDcmtkToTheFileBytesAndItsAttributes) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  ExportSettings settings;
  settings.level = 100;
  settings.width = 50;
  settings.patient_name = "Yamada^Taro";
  settings.pixel_spacing_mm = 2.5;
  const auto path = folder / "out.dcm";
  const Warnings warnings = writeImage(path, sourceOf(samples), settings);
  EXPECT_TRUE(warnings.empty());

  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  DcmDataset& data = *file.getDataset();
  EXPECT_EQ(pixels(data), std::vector<uint8_t>(samples.begin(), samples.end()));
  EXPECT_EQ(file.getDataset()->getOriginalXfer(), EXS_LittleEndianExplicit);
  EXPECT_EQ(text(data, DCM_SOPClassUID), "1.2.840.10008.5.1.4.1.1.7");
  EXPECT_EQ(text(data, DCM_StudyInstanceUID), "2.25.1");
  EXPECT_EQ(text(data, DCM_SeriesInstanceUID), "2.25.2");
  EXPECT_EQ(text(data, DCM_InstanceNumber), "7");
  EXPECT_EQ(text(data, DCM_Modality), "OT");
  EXPECT_EQ(text(data, DCM_ConversionType), "WSD");
  EXPECT_EQ(text(data, DCM_PhotometricInterpretation), "MONOCHROME2");
  EXPECT_EQ(text(data, DCM_BitsStored), "8");
  EXPECT_EQ(text(data, DCM_PatientName), "Yamada^Taro");
  EXPECT_EQ(text(data, DCM_PatientID), "");
  EXPECT_EQ(text(data, DCM_BurnedInAnnotation), "NO");
  EXPECT_EQ(text(data, DCM_ImageComments), "CT01.IMG");
  EXPECT_EQ(text(data, DCM_SeriesDescription), "scans");
  EXPECT_EQ(text(data, DCM_PixelSpacing), "2.5\\2.5");
  // Level 100, width 50: the program's ramp runs from 75 to 125.
  EXPECT_EQ(text(data, DCM_WindowCenter), "100.5");
  EXPECT_EQ(text(data, DCM_WindowWidth), "51");
  EXPECT_EQ(text(data, DCM_SpecificCharacterSet), "<absent>");
}

TEST(DicomImage, NonAsciiNameDeclaresUtf8) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  const auto path = folder / "out.dcm";
  writeImage(path, sourceOf(samples), named("山田^太郎"));
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  EXPECT_EQ(text(*file.getDataset(), DCM_SpecificCharacterSet), "ISO_IR 192");
  EXPECT_EQ(text(*file.getDataset(), DCM_PatientName), "山田^太郎");
}

TEST(DicomImage, WidthOfZeroLeavesTheWindowOutWithAWarning) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  const auto path = folder / "out.dcm";
  const Warnings warnings = writeImage(path, sourceOf(samples), named("", 0));
  EXPECT_EQ(warnings.size(), 1U);
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  EXPECT_EQ(text(*file.getDataset(), DCM_WindowCenter), "<absent>");
  EXPECT_EQ(text(*file.getDataset(), DCM_WindowWidth), "<absent>");
}

TEST(DicomImage, ContentDateAndTimeAreTheModificationTimeInLocalTime) {
  const char* saved = getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  setenv("TZ", "JST-9", 1);
  tzset();
  ScratchFolder folder;
  const auto samples = cornerImage();
  auto image = sourceOf(samples);
  image.modified = {86399, 0};  // 1970-01-01 23:59:59 UTC
  const auto path = folder / "out.dcm";
  writeImage(path, image, {});
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  EXPECT_EQ(text(*file.getDataset(), DCM_ContentDate), "19700102");
  EXPECT_EQ(text(*file.getDataset(), DCM_ContentTime), "085959");
  EXPECT_EQ(text(*file.getDataset(), DCM_TimezoneOffsetFromUTC), "+0900");
}

TEST(DicomImage, SettingsDicomCannotHoldAreRefused) {
  const auto samples = cornerImage();
  const std::vector<std::pair<const char*, ExportSettings>> cases = {
      {"lower-case modality",
       [] {
         ExportSettings s;
         s.modality = "nm";
         return s;
       }()},
      {"empty modality",
       [] {
         ExportSettings s;
         s.modality = "";
         return s;
       }()},
      {"backslash in name",
       [] {
         ExportSettings s;
         s.patient_name = "A\\B";
         return s;
       }()},
      {"65-character ID",
       [] {
         ExportSettings s;
         s.patient_id = std::string(65, 'x');
         return s;
       }()},
      {"22 kanji, 66 bytes, of name",
       [] {
         ExportSettings s;
         for (int k = 0; k < 22; ++k) {
           s.patient_name += "山";
         }
         return s;
       }()},
      {"zero spacing",
       [] {
         ExportSettings s;
         s.pixel_spacing_mm = 0;
         return s;
       }()},
  };
  for (const auto& [name, settings] : cases) {
    Warnings warnings;
    EXPECT_THROW(encodeDicomImage(sourceOf(samples), settings, kPlace, warnings), ExportError)
        << name;
  }
}

TEST(DicomStack, FramesFollowInTheOrderGivenWithTheirNames) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1), cornerImage(2)};
  const std::vector<SourceImage> frames = {sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           sourceOf(samples[1], "scans/B.IMG", "B.IMG"),
                                           sourceOf(samples[2], "scans/C.IMG", "C.IMG")};
  const auto path = folder / "scans.dcm";
  writeStack(path, frames, {});
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  DcmDataset& data = *file.getDataset();
  std::vector<uint8_t> expected;
  for (const auto& s : samples) {
    expected.insert(expected.end(), s.begin(), s.end());
  }
  EXPECT_EQ(pixels(data), expected);
  EXPECT_EQ(text(data, DCM_SOPClassUID), "1.2.840.10008.5.1.4.1.1.7.2");
  EXPECT_EQ(text(data, DCM_NumberOfFrames), "3");
  EXPECT_EQ(text(data, DCM_FrameLabelVector), "A.IMG\\B.IMG\\C.IMG");
}

TEST(DicomImage, SameInputGivesTheSameBytes) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  writeImage(folder / "a.dcm", sourceOf(samples), named("山田^太郎"));
  writeImage(folder / "b.dcm", sourceOf(samples), named("山田^太郎"));
  EXPECT_EQ(testing::fileBytes(folder / "a.dcm"), testing::fileBytes(folder / "b.dcm"));
}

// The comments describe the image by its DOS name, or a stack by its count and its first and
// last, unless source_paths asks for the host's path or folder; no spacing given, no Pixel
// Spacing.
TEST(DicomImage, CommentsNameNoHostPathUnlessAskedAndNoSpacingIsClaimed) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1), cornerImage(2)};
  const std::vector<SourceImage> frames = {sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           sourceOf(samples[1], "scans/B.IMG", "B.IMG"),
                                           sourceOf(samples[2], "scans/C.IMG", "C.IMG")};
  struct Case {
    const char* name;
    std::size_t frames;  // 0: a single image, not a stack
    bool source_paths;
    std::optional<double> spacing;
    const char* comments;
    const char* spacing_text;
  };
  const Case cases[] = {
      {"image", 0, false, std::nullopt, "A.IMG", "<absent>"},
      {"image, source paths", 0, true, 0.35, "scans/A.IMG", "0.35\\0.35"},
      {"stack of one", 1, false, std::nullopt, "1 image, A.IMG", "<absent>"},
      {"stack", 3, false, std::nullopt, "3 images, A.IMG to C.IMG", "<absent>"},
      {"stack, source paths", 3, true, 2.0, "scans", "2\\2"},
  };
  for (const Case& c : cases) {
    ExportSettings settings;
    settings.source_paths = c.source_paths;
    settings.pixel_spacing_mm = c.spacing;
    const auto path = folder / "out.dcm";
    if (c.frames > 0) {
      writeStack(path, std::span(frames).first(c.frames), settings);
    } else {
      writeImage(path, frames.front(), settings);
    }
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good()) << c.name;
    EXPECT_EQ(text(*file.getDataset(), DCM_ImageComments), c.comments) << c.name;
    EXPECT_EQ(text(*file.getDataset(), DCM_PixelSpacing), c.spacing_text) << c.name;
  }
}

// Texts made from names are cut to their representation's bytes where a character begins, with
// a warning, so that dciodvfy finds no value too long: a folder of 30 kanji (90 bytes) in the
// Series Description (LO, 64), DOS names of eight half-width katakana (28 bytes) in the Frame
// Label Vector (SH, 16 each).
TEST(DicomStack, LongNamesAreCutAtACharacterWithAWarning) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1)};
  std::string kanji;
  for (int k = 0; k < 30; ++k) {
    kanji += "山";
  }
  std::vector<SourceImage> frames = {sourceOf(samples[0], "x/1.IMG", "ｱｲｳｴｵｶｷｸ.IMG"),
                                     sourceOf(samples[1], "x/2.IMG", "ｹｺｻｼｽｾｿﾀ.IMG")};
  for (SourceImage& frame : frames) {
    frame.folder_text = "/tmp/" + kanji;
  }
  Warnings warnings;
  const auto path = folder / "out.dcm";
  testing::writeOutput(path, encodeDicomStack(frames, "scans", {}, kPlace, warnings));
  const auto result = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + path.string());
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  EXPECT_EQ(text(*file.getDataset(), DCM_SeriesDescription), kanji.substr(0, 63));
  EXPECT_EQ(text(*file.getDataset(), DCM_FrameLabelVector), "ｱｲｳｴｵ\\ｹｺｻｼｽ");
  ASSERT_EQ(warnings.size(), 2U);
  EXPECT_NE(warnings[0].find("SeriesDescription"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("FrameLabelVector"), std::string::npos) << warnings[1];
}

}  // namespace
}  // namespace yomitas::exporting
