// DICOM files checked by dciodvfy and read back through DCMTK: the pixel data is the file's
// bytes, frames in order, and the attributes the writer promises are there with their values.
#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/export/formats/export_error.h"
#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

// Study 2.25.1 (Study ID 12), series 2.25.2 (number 3), instance 7, its patient the settings'.
DicomPlace placeOf(const ExportSettings& settings) {
  DicomPlace place{{}, "2.25.1", "12", "2.25.2", 3, 7};
  place.record.patient_id = settings.patient_id;
  place.record.patient_name = settings.patient_name;
  return place;
}

Warnings writeImage(const std::filesystem::path& path, const SourceImage& image,
                    const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path, encodeDicomImage(image, settings, placeOf(settings), warnings));
  return warnings;
}

void writeStack(const std::filesystem::path& path, std::span<const SourceImage> frames,
                const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path,
                       encodeDicomStack(frames, "scans", settings, placeOf(settings), warnings));
}

std::string text(DcmItem& dataset, const DcmTagKey& tag) {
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
  EXPECT_EQ(text(data, DCM_ImageComments), "scans/CT01.IMG");
  EXPECT_EQ(text(data, DCM_SeriesDescription), "series 3");
  EXPECT_EQ(text(data, DCM_SeriesNumber), "3");
  EXPECT_EQ(text(data, DCM_StudyID), "12");
  EXPECT_EQ(text(*file.getMetaInfo(), DCM_ImplementationClassUID),
            "2.25.211563237639085292632334730321395781034");
  EXPECT_EQ(text(*file.getMetaInfo(), DCM_ImplementationVersionName),
            std::string("YOMITAS_") + YOMITAS_VERSION);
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
      {"zero spacing",
       [] {
         ExportSettings s;
         s.pixel_spacing_mm = 0;
         return s;
       }()},
  };
  for (const auto& [name, settings] : cases) {
    Warnings warnings;
    EXPECT_THROW(encodeDicomImage(sourceOf(samples), settings, placeOf(settings), warnings),
                 ExportError)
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

std::string instanceUidOf(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t tag = text.find(std::string("\x08\x00\x18\x00UI", 6));
  if (tag == std::string::npos) {
    return "<absent>";
  }
  const std::size_t length = static_cast<uint8_t>(text[tag + 6]);
  return text.substr(tag + 8, length);
}

// Anything the file says gives the instance another UID; the source's host path alone does not.
TEST(DicomImage, TheInstanceUidChangesWithAnythingTheFileSaysButTheSourcePath) {
  const auto samples = cornerImage();
  auto other_samples = samples;
  other_samples[1000] ^= 1;
  const ExportSettings settings;
  const DicomPlace place = placeOf(settings);
  const auto uidOf = [&](const SourceImage& image, const ExportSettings& s, const DicomPlace& p) {
    Warnings warnings;
    return instanceUidOf(encodeDicomImage(image, s, p, warnings));
  };
  const std::string base = uidOf(sourceOf(samples), settings, place);
  ASSERT_TRUE(base.starts_with("2.25.")) << base;
  EXPECT_EQ(uidOf(sourceOf(samples, "elsewhere/deeper/CT01.IMG"), settings, place), base);
  struct Variant {
    const char* name;
    std::function<void(SourceImage&, ExportSettings&, DicomPlace&)> change;
  };
  const std::vector<Variant> variants = {
      {"a sample",
       [&](SourceImage& i, ExportSettings&, DicomPlace&) { i.samples = other_samples; }},
      {"content time", [](SourceImage& i, ExportSettings&, DicomPlace&) { i.modified.seconds++; }},
      {"window", [](SourceImage&, ExportSettings& s, DicomPlace&) { s.width = 50; }},
      {"spacing", [](SourceImage&, ExportSettings& s, DicomPlace&) { s.pixel_spacing_mm = 2; }},
      {"modality", [](SourceImage&, ExportSettings& s, DicomPlace&) { s.modality = "NM"; }},
      {"patient", [](SourceImage&, ExportSettings&, DicomPlace& p) { p.record.patient_id = "1"; }},
      {"study",
       [](SourceImage&, ExportSettings&, DicomPlace& p) { p.record.study_description = "x"; }},
      {"study uid", [](SourceImage&, ExportSettings&, DicomPlace& p) { p.study_uid = "2.25.9"; }},
      {"study id", [](SourceImage&, ExportSettings&, DicomPlace& p) { p.study_id = "13"; }},
      {"series uid", [](SourceImage&, ExportSettings&, DicomPlace& p) { p.series_uid = "2.25.9"; }},
      {"series number", [](SourceImage&, ExportSettings&, DicomPlace& p) { p.series_number = 4; }},
      {"instance number",
       [](SourceImage&, ExportSettings&, DicomPlace& p) { p.instance_number = 8; }},
  };
  for (const Variant& variant : variants) {
    SourceImage image = sourceOf(samples);
    ExportSettings changed_settings = settings;
    DicomPlace changed_place = place;
    variant.change(image, changed_settings, changed_place);
    EXPECT_NE(uidOf(image, changed_settings, changed_place), base) << variant.name;
  }
}

TEST(DicomStack, TheInstanceUidChangesWithTheFramesOrder) {
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1)};
  const std::vector<SourceImage> frames = {sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           sourceOf(samples[1], "scans/B.IMG", "B.IMG")};
  const std::vector<SourceImage> swapped = {frames[1], frames[0]};
  Warnings warnings;
  const DicomPlace place = placeOf({});
  EXPECT_NE(instanceUidOf(encodeDicomStack(frames, "scans", {}, place, warnings)),
            instanceUidOf(encodeDicomStack(swapped, "scans", {}, place, warnings)));
}

TEST(DicomImage, SameInputGivesTheSameBytes) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  writeImage(folder / "a.dcm", sourceOf(samples), named("山田^太郎"));
  writeImage(folder / "b.dcm", sourceOf(samples), named("山田^太郎"));
  EXPECT_EQ(testing::fileBytes(folder / "a.dcm"), testing::fileBytes(folder / "b.dcm"));
}

}  // namespace
}  // namespace yomitas::exporting
