// DICOM files checked by dciodvfy and read back through DCMTK: the pixel data is the file's
// bytes, frames in order, and the attributes the writer promises are there with their values.
// Through the VOI LUT, DCMTK's rendering and pydicom's apply_voi_lut show every stored value in
// the grey the viewer shows it in.
#include "host/export/formats/dicom_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmimgle/dcmimage.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/export/formats/export_error.h"
#include "support/export_rig.h"
#include "support/read_file.h"
#include "viewer/display_lut.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

// Study 2.25.1 (Study ID 12), series 2.25.2 (number 3), instance 7, its patient the settings'.
DicomPlace placeOf(const ExportSettings& settings) {
  // The values are given by position: record, study UID, Study ID, series UID, series number,
  // instance number. The record starts empty and takes just the two patient fields from the
  // settings, so a test that needs another field, such as the study description, sets it on the
  // place.
  DicomPlace place{{}, "2.25.1", "12", "2.25.2", 3, 7};
  place.record.patient_id = settings.patient_id;
  place.record.patient_name = settings.patient_name;
  return place;
}

// Encodes one image with a place made from the same settings and writes it to path. The warnings
// are handed back so that a test can count them.
Warnings writeImage(const std::filesystem::path& path, const SourceImage& image,
                    const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path, encodeDicomImage(image, settings, placeOf(settings), warnings));
  return warnings;
}

// Drops the encoder's warnings, so a test about a stack's warnings calls encodeDicomStack itself.
void writeStack(const std::filesystem::path& path, std::span<const SourceImage> frames,
                const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path,
                       encodeDicomStack(frames, "scans", settings, placeOf(settings), warnings));
}

// Gives all values of an attribute joined by backslashes, so a multi-valued one is compared as a
// whole. The text "<absent>" keeps a missing attribute apart from one that is present but empty,
// which gives "".
std::string text(DcmItem& dataset, const DcmTagKey& tag) {
  OFString value;
  if (dataset.findAndGetOFStringArray(tag, value).bad()) {
    return "<absent>";
  }
  return value.c_str();
}

// Returns a copy, since the pointer DCMTK gives belongs to the dataset. When the element can't be
// read the result is empty, which no comparison with real samples can match.
std::vector<uint8_t> pixels(DcmDataset& dataset) {
  const Uint8* data = nullptr;
  unsigned long count = 0;
  if (dataset.findAndGetUint8Array(DCM_PixelData, data, &count).bad()) {
    return {};
  }
  return {data, data + count};
}

// One file to validate. The name also becomes the end of the test's name, so it must be unique in
// the suite and hold only letters, digits and underscores. A frames value of 1 goes to writeImage,
// so the smallest stack this suite writes has two frames.
struct DicomCase {
  const char* name;
  int frames;  // 1: a single image; more: a stack
  ExportSettings settings;
};

// Googletest finds this operator when it prints a parameter; without it a failure would show the
// bytes of the struct instead of the case's name.
std::ostream& operator<<(std::ostream& out, const DicomCase& c) {
  return out << c.name;
}

class DicomValidity : public ::testing::TestWithParam<DicomCase> {};

// dciodvfy checks the file against the IOD its SOP Class names; any "Error" fails.
TEST_P(DicomValidity, PassesDciodvfyWithoutError) {
  const DicomCase& c = GetParam();
  ScratchFolder folder;
  std::vector<viewer::CountImage> samples;
  // The samples are complete before the first source is made from them, so growth of this vector
  // can't move an image that a source may refer to.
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
  // The VOI LUT brings no warning of its own either.
  EXPECT_EQ(result.output.find("LUT"), std::string::npos) << result.output;
  // The absence of "Error" alone would also hold for a command that printed nothing. Finding the
  // name of the IOD shows that dciodvfy ran and recognised the file.
  EXPECT_NE(result.output.find(c.frames == 1 ? "SCImage" : "MultiframeGrayscaleByteSCImage"),
            std::string::npos)
      << result.output;
}

// Sets the patient, modality and spacing together, so the optional attributes are validated too.
// The level keeps its default. A width of 0 asks for no window and a negative one for an inverted
// display.
ExportSettings named(std::string name, int32_t width = 256) {
  ExportSettings settings;
  settings.patient_name = std::move(name);
  settings.patient_id = "ID-42";
  settings.width = width;
  settings.modality = "NM";
  settings.pixel_spacing_mm = 2.5;
  return settings;
}

ExportSettings windowed(int32_t level, int32_t width) {
  ExportSettings settings;
  settings.level = level;
  settings.width = width;
  return settings;
}

// The windows cover the odd shapes. Level 1000 with width 512 starts its ramp at 744, above every
// 8-bit value, so the whole image is dark. Level 300 with width 200 runs from 200 to 400, so the
// values up to 255 reach only the lower part of the ramp.
INSTANTIATE_TEST_SUITE_P(Files, DicomValidity,
                         ::testing::Values(DicomCase{"single_defaults", 1, {}},
                                           DicomCase{"single_named", 1, named("Yamada^Taro")},
                                           DicomCase{"single_japanese_name", 1, named("山田^太郎")},
                                           DicomCase{"single_no_window", 1, named("", 0)},
                                           DicomCase{"single_inverted", 1, named("", -256)},
                                           DicomCase{"single_dark", 1, windowed(1000, 512)},
                                           DicomCase{"single_dim", 1, windowed(300, 200)},
                                           DicomCase{"stack_of_one", 2, {}},
                                           DicomCase{"stack_of_three_named", 3,
                                                     named("山田^太郎")}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(DicomImage, ReadsBackThroughDcmtkToTheFileBytesAndItsAttributes) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  ExportSettings settings;
  // Neither value is the default, so the window and the explanation checked below must come from
  // these settings.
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
  // The size is compared along with the content, so missing or extra bytes fail too.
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
  // No ID was set, so the attribute must be present and empty; "<absent>" would fail here.
  EXPECT_EQ(text(data, DCM_PatientID), "");
  EXPECT_EQ(text(data, DCM_BurnedInAnnotation), "NO");
  EXPECT_EQ(text(data, DCM_ImageComments), "CT01.IMG");
  // The number comes from the place, which gives series 3; no folder name appears in it.
  EXPECT_EQ(text(data, DCM_SeriesDescription), "series 3");
  EXPECT_EQ(text(data, DCM_SeriesNumber), "3");
  EXPECT_EQ(text(data, DCM_StudyID), "12");
  EXPECT_EQ(text(*file.getMetaInfo(), DCM_ImplementationClassUID),
            "2.25.211563237639085292632334730321395781034");
  EXPECT_EQ(text(*file.getMetaInfo(), DCM_ImplementationVersionName),
            std::string("YOMITAS_") + YOMITAS_VERSION);
  // The single spacing given is written twice, once for the rows and once for the columns.
  EXPECT_EQ(text(data, DCM_PixelSpacing), "2.5\\2.5");
  // Level 100, width 50: the program's ramp runs from 75 to 125.
  EXPECT_EQ(text(data, DCM_WindowCenter), "100.5");
  // DICOM's linear window is centred half a unit below Window Center and spans the width less one.
  // Here that is 100.5 - 0.5 = 100, with 50 / 2 = 25 on either side, which gives the ramp's ends
  // 75 and 125.
  EXPECT_EQ(text(data, DCM_WindowWidth), "51");
  DcmItem* voi = nullptr;
  // Must be an ASSERT, as voi stays null when the sequence has no first item and is dereferenced
  // next.
  ASSERT_TRUE(data.findAndGetSequenceItem(DCM_VOILUTSequence, voi, 0).good());
  OFString explanation;
  EXPECT_TRUE(voi->findAndGetOFString(DCM_LUTExplanation, explanation).good());
  EXPECT_EQ(std::string(explanation.c_str()), "level 100, width 50, 16 grey levels");
  // All the text in this file is ASCII, so no character set is declared. The next test is the
  // counterpart.
  EXPECT_EQ(text(data, DCM_SpecificCharacterSet), "<absent>");
}

TEST(DicomImage, NonAsciiNameDeclaresUtf8) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  const auto path = folder / "out.dcm";
  writeImage(path, sourceOf(samples), named("山田^太郎"));
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  // The character set has to be declared, or a reader would take the bytes of the name for the
  // default ASCII repertoire.
  EXPECT_EQ(text(*file.getDataset(), DCM_SpecificCharacterSet), "ISO_IR 192");
  EXPECT_EQ(text(*file.getDataset(), DCM_PatientName), "山田^太郎");
}

TEST(DicomImage, WidthOfZeroLeavesTheWindowOutWithAWarning) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  const auto path = folder / "out.dcm";
  const Warnings warnings = writeImage(path, sourceOf(samples), named("", 0));
  // Exactly one warning: leaving out both window attributes is reported once, not once for each.
  EXPECT_EQ(warnings.size(), 1U);
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  EXPECT_EQ(text(*file.getDataset(), DCM_WindowCenter), "<absent>");
  EXPECT_EQ(text(*file.getDataset(), DCM_WindowWidth), "<absent>");
  DcmItem* voi = nullptr;
  // The VOI LUT stays in the file, so a reader can still show the image as the viewer does
  // although no window describes it.
  EXPECT_TRUE(file.getDataset()->findAndGetSequenceItem(DCM_VOILUTSequence, voi, 0).good());
}

TEST(DicomImage, ContentDateAndTimeAreTheModificationTimeInLocalTime) {
  const char* saved = getenv("TZ");
  // The value is copied because the pointer from getenv may no longer be valid once setenv has
  // changed the variable.
  const std::string before = saved != nullptr ? saved : "";
  // POSIX zone strings count westward, so JST-9 means nine hours ahead of UTC. The C library is
  // sure to pick up the change only after tzset.
  setenv("TZ", "JST-9", 1);
  tzset();
  ScratchFolder folder;
  const auto samples = cornerImage();
  auto image = sourceOf(samples);
  image.modified = {86399, 0};  // 1970-01-01 23:59:59 UTC
  const auto path = folder / "out.dcm";
  writeImage(path, image, {});
  // The zone is put back before the first ASSERT, which would leave the function early and let
  // later tests run in this zone. A variable that was unset is unset again rather than set to an
  // empty text.
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  // Nine hours after 23:59:59 on 1 January is 08:59:59 on 2 January, so the date has to move along
  // with the time.
  EXPECT_EQ(text(*file.getDataset(), DCM_ContentDate), "19700102");
  EXPECT_EQ(text(*file.getDataset(), DCM_ContentTime), "085959");
  EXPECT_EQ(text(*file.getDataset(), DCM_TimezoneOffsetFromUTC), "+0900");
}

TEST(DicomImage, SettingsDicomCannotHoldAreRefused) {
  const auto samples = cornerImage();
  // Each entry calls its lambda on the spot, so it holds default settings with a single field
  // changed, and a refusal can only be due to that field.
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
         // Each of these characters takes three bytes in UTF-8, so 22 of them make 66 bytes. The
         // name is refused although it has far fewer than 64 characters, which shows that the
         // limit counts bytes.
         for (int k = 0; k < 22; ++k) {
           s.patient_name += "山";
         }
         return s;
       }()},
      {"zero spacing",
       [] {
         ExportSettings s;
         // The spacing is optional, so 0 is a value that was given, unlike an empty one, which
         // only leaves Pixel Spacing out.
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
  // The expected pixel data is the frames' samples end to end, with no gap or header between them.
  for (const auto& s : samples) {
    expected.insert(expected.end(), s.begin(), s.end());
  }
  EXPECT_EQ(pixels(data), expected);
  EXPECT_EQ(text(data, DCM_SOPClassUID), "1.2.840.10008.5.1.4.1.1.7.2");
  EXPECT_EQ(text(data, DCM_NumberOfFrames), "3");
  EXPECT_EQ(text(data, DCM_FrameLabelVector), "A.IMG\\B.IMG\\C.IMG");
}

// A stack's content changed when its newest frame did, wherever that frame lies in the stack: its
// date and time are those an image of that frame alone gives.
TEST(DicomStack, ContentDateAndTimeAreItsNewestFrames) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  std::vector<SourceImage> frames = {sourceOf(samples, "scans/A.IMG", "A.IMG"),
                                     sourceOf(samples, "scans/B.IMG", "B.IMG"),
                                     sourceOf(samples, "scans/C.IMG", "C.IMG")};
  frames[0].modified = {1700000000, 0};
  // The newest frame lies in the middle, so taking the first or the last would fail. It is 25
  // hours after the first frame and exactly 24 after the third, so against the third the date is
  // what tells them apart.
  frames[1].modified = {1700090000, 0};  // a day later than the others
  frames[2].modified = {1700003600, 0};
  writeStack(folder / "scans.dcm", frames, {});
  writeImage(folder / "newest.dcm", frames[1], {});
  DcmFileFormat stack;
  DcmFileFormat newest;
  ASSERT_TRUE(stack.loadFile((folder / "scans.dcm").c_str()).good());
  ASSERT_TRUE(newest.loadFile((folder / "newest.dcm").c_str()).good());
  // Comparing with a single image's file instead of fixed text keeps the test independent of the
  // machine's time zone.
  for (const DcmTagKey& tag : {DCM_ContentDate, DCM_ContentTime}) {
    EXPECT_EQ(text(*stack.getDataset(), tag), text(*newest.getDataset(), tag)) << tag.toString();
  }
}

// A stack names its frames in Frame Label Vector while their names fit its 16-bit length, else
// numbers them in Page Number Vector; one frame needs neither, nor a Frame Increment Pointer.
// Each is a valid Multi-frame Grayscale Byte SC image (5,100 names of 12 characters are
// 66,299 bytes).
TEST(DicomStack, FrameIncrementPointerIsValidForOneFrameAndForThousands) {
  struct Case {
    std::size_t frames;
    const char* pointer;
    bool labels;
  };
  // Three labels take 3 * 12 characters and 2 separators, 38 bytes in all, and fit easily. With
  // 5,100 they take 61,200 characters and 5,099 separators, more than a 16-bit length can hold, so
  // the pointer changes to the page numbers.
  const Case cases[] = {
      {1, "<absent>", false}, {3, "(0018,2002)", true}, {5100, "(0018,2001)", false}};
  ScratchFolder folder;
  const viewer::CountImage samples = cornerImage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    std::vector<SourceImage> frames;
    for (std::size_t k = 0; k < c.frames; ++k) {
      char name[32];
      // The number is padded to five digits, so each name has exactly 12 characters, as in
      // IMG00001.IMG. The sizes worked out for the label vector depend on that.
      std::snprintf(name, sizeof name, "IMG%05zu.IMG", k + 1);
      frames.push_back(sourceOf(samples, std::string("scans/") + name, name));
    }
    const auto path = folder / "scans.dcm";
    writeStack(path, frames, {});
    if (c.frames < 5100) {  // the whole command's test checks a stack of 5,100 with dciodvfy
      const auto result = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + path.string());
      EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
      // Stricter than the check for errors: dciodvfy may not even warn about a frame attribute.
      EXPECT_EQ(result.output.find("Frame"), std::string::npos) << result.output;
    }
    DcmFileFormat file;
    ASSERT_TRUE(file.loadFile(path.c_str()).good());
    DcmDataset& data = *file.getDataset();
    EXPECT_EQ(text(data, DCM_NumberOfFrames), std::to_string(c.frames));
    EXPECT_EQ(text(data, DCM_FrameIncrementPointer), c.pointer);
    EXPECT_EQ(text(data, DCM_FrameLabelVector) != "<absent>", c.labels);
    if (c.frames == 5100) {
      // Page numbers start at 1. Only the beginning is compared, which is enough to show the
      // start, the step and the separator.
      EXPECT_EQ(text(data, DCM_PageNumberVector).substr(0, 6), "1\\2\\3\\");
    }
  }
}

// Reads the SOP Instance UID straight from the encoded bytes, without writing a file or parsing it
// with DCMTK. It looks for the first element header with tag (0008,0018) and VR UI in explicit
// little endian.
std::string instanceUidOf(const std::vector<uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  // The length 6 must be given, because the header contains zero bytes and a plain C string would
  // end at the first one.
  const std::size_t tag = text.find(std::string("\x08\x00\x18\x00UI", 6));
  if (tag == std::string::npos) {
    return "<absent>";
  }
  // The two-byte length follows the VR, and the value starts at offset 8. The low byte is enough
  // because a UID has at most 64 characters. The cast keeps the byte from being read as negative.
  // A UID of odd length keeps its padding byte in the result.
  const std::size_t length = static_cast<uint8_t>(text[tag + 6]);
  return text.substr(tag + 8, length);
}

// Anything the file says gives the instance another UID; the source's host path alone does not.
TEST(DicomImage, TheInstanceUidChangesWithAnythingTheFileSaysButTheSourcePath) {
  const auto samples = cornerImage();
  auto other_samples = samples;
  // Flips the lowest bit of one sample, in row 3, column 232 (3 * 256 + 232 = 1000), the smallest
  // change an image can have.
  other_samples[1000] ^= 1;
  const ExportSettings settings;
  const DicomPlace place = placeOf(settings);
  const auto uidOf = [&](const SourceImage& image, const ExportSettings& s, const DicomPlace& p) {
    Warnings warnings;
    return instanceUidOf(encodeDicomImage(image, s, p, warnings));
  };
  const std::string base = uidOf(sourceOf(samples), settings, place);
  // Without this check, a UID that was not found would give "<absent>" for the base too, and the
  // equality below would pass with nothing compared.
  ASSERT_TRUE(base.starts_with("2.25.")) << base;
  EXPECT_EQ(uidOf(sourceOf(samples, "elsewhere/deeper/CT01.IMG"), settings, place), base);
  struct Variant {
    const char* name;
    std::function<void(SourceImage&, ExportSettings&, DicomPlace&)> change;
  };
  // The patient and study variants edit the place and not the settings, because the place was
  // built beforehand and does not follow later changes to them.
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
    // The image, settings and place are copied anew for each variant, so exactly one thing differs
    // from the base.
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
  // The same two frames with the same settings and place, so only their order can account for a
  // different UID.
  const std::vector<SourceImage> swapped = {frames[1], frames[0]};
  Warnings warnings;
  const DicomPlace place = placeOf({});
  EXPECT_NE(instanceUidOf(encodeDicomStack(frames, "scans", {}, place, warnings)),
            instanceUidOf(encodeDicomStack(swapped, "scans", {}, place, warnings)));
}

// A stack's instance UID is named from its frames' samples, among all else, as it always was:
// the same stack keeps the UID an earlier version gave it (in UTC, as its content time enters).
TEST(DicomStack, TheInstanceUidIsTheOneEarlierVersionsGave) {
  const char* saved = getenv("TZ");
  const std::string before = saved != nullptr ? saved : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1)};
  const std::vector<SourceImage> frames = {sourceOf(samples[0], "scans/A.IMG", "A.IMG"),
                                           sourceOf(samples[1], "scans/B.IMG", "B.IMG")};
  Warnings warnings;
  // The UID has to be made while the zone is still UTC, since the content time is written in local
  // time. The zone is restored right after, before the result is checked.
  const std::string uid =
      instanceUidOf(encodeDicomStack(frames, "scans", {}, placeOf({}), warnings));
  if (saved != nullptr) {
    setenv("TZ", before.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  // A fixed value catches a change in the encoding that would affect both sides of a comparison
  // alike. This UID has 44 characters, an even number, so instanceUidOf returns it without
  // padding.
  EXPECT_EQ(uid, "2.25.262080134298473859397024018112810343313");
}

TEST(DicomImage, SameInputGivesTheSameBytes) {
  ScratchFolder folder;
  const auto samples = cornerImage();
  writeImage(folder / "a.dcm", sourceOf(samples), named("山田^太郎"));
  writeImage(folder / "b.dcm", sourceOf(samples), named("山田^太郎"));
  EXPECT_EQ(testing::fileBytes(folder / "a.dcm"), testing::fileBytes(folder / "b.dcm"));
}

// --- The VOI LUT: the program's display, value by value ------------------------------------

// Every stored value once in each row.
viewer::CountImage rampImage() {
  viewer::CountImage image{};
  for (std::size_t k = 0; k < image.size(); ++k) {
    // A row is 256 samples wide, so the low byte of the index is the column, and column x holds
    // the value x in each row.
    image[k] = static_cast<uint8_t>(k & 0xFF);
  }
  return image;
}

// The grey the viewer shows each stored value in: its band of 16 through the grey scale.
std::vector<uint8_t> programGreys(int32_t level, int32_t width) {
  viewer::DisplayLut bands{};
  viewer::BuildDisplayLut(level, width, 16, bands);
  std::vector<uint8_t> greys;
  for (const uint8_t band : bands) {
    // The 16 bands are spread evenly over 0 to 255: band 0 gives 0, band 8 gives 136 and band 15
    // gives 255.
    greys.push_back(static_cast<uint8_t>(band * 17));
  }
  return greys;
}

// Both fields span the whole int32_t range, and a width may be zero or negative.
struct Window {
  int32_t level;
  int32_t width;
};

// Windows the linear window cannot give or gives a band off, and ones at the ends of the range.
const Window kWindows[] = {
    {128, 256}, {100, 50},      {10, 100},      {100, 51},          {128, 1},       {1000, 512},
    {300, 200}, {128, 0},       {-5, 0},        {128, -1},          {128, -256},    {0, -100},
    {255, 7},   {INT_MAX, 256}, {INT_MIN, 256}, {INT_MAX, INT_MIN}, {255, INT_MAX}, {0, 3},
};

// Every level from 0 to 255 with widths from 1 to the whole range: 1,536 windows.
std::vector<Window> sweep() {
  // The 18 special windows come first, so with the 1,536 from the loops the list holds 1,554.
  std::vector<Window> windows(std::begin(kWindows), std::end(kWindows));
  for (const int32_t width : {1, 3, 17, 50, 100, 256}) {
    for (int32_t level = 0; level < 256; ++level) {
      windows.push_back({level, width});
    }
  }
  return windows;
}

std::string describe(const Window& window) {
  return "level " + std::to_string(window.level) + " width " + std::to_string(window.width);
}

// DCMTK's own rendering (dcmimgle, as dcm2pnm +Wl 1 renders) through the file's first VOI LUT.
TEST(DicomVoiLut, DcmtkRendersEveryValueInTheProgramsGrey) {
  ScratchFolder folder;
  const auto samples = rampImage();
  const auto path = folder / "ramp.dcm";
  for (const Window& window : sweep()) {
    // The same file is written again for every window, so only one is on disk at a time.
    writeImage(path, sourceOf(samples), windowed(window.level, window.width));
    DicomImage image(path.c_str());
    ASSERT_EQ(image.getStatus(), EIS_Normal) << describe(window);
    // Selects the VOI LUT explicitly, as the file may also carry a linear window, which could give
    // some values another band.
    ASSERT_TRUE(image.setVoiLut(0)) << describe(window);
    // Asks for 8 bits a sample, the depth of the greys compared. The buffer belongs to image, so
    // the row is copied out before image goes at the end of this pass.
    const auto* shown = static_cast<const uint8_t*>(image.getOutputData(8));
    ASSERT_NE(shown, nullptr) << describe(window);
    // In the ramp image every row is the same and column x holds value x, so the first row of the
    // rendering is the complete table from stored value to grey.
    const std::vector<uint8_t> first_row(shown, shown + 256);
    // An ASSERT ends the sweep at the first window that differs, instead of repeating one cause
    // for hundreds of windows.
    ASSERT_EQ(first_row, programGreys(window.level, window.width)) << describe(window);
  }
}

// pydicom's apply_voi_lut gives the entries themselves: grey g as g * 257 of 0..65535.
constexpr const char* kApplyVoiLut = R"(
import sys
import numpy as np
import pydicom
from pydicom.pixel_data_handlers.util import apply_voi_lut
problems = []
for path in sys.argv[1:]:
    data = pydicom.dcmread(path)
    want = np.fromfile(path + '.greys', np.uint8).astype(np.uint32) * 257
    pixels = data.pixel_array
    shown = apply_voi_lut(pixels, data)
    if not (shown == want[pixels]).all():
        problems.append(f'{path}: {shown[0, :16].tolist()}, not {want[:16].tolist()}')
print('\n'.join(problems) if problems else 'ok')
)";

TEST(DicomVoiLut, PydicomAppliesItToTheProgramsGreys) {
  ScratchFolder folder;
  const auto samples = rampImage();
  // One command line collects the script and all the files, so Python and its imports start once
  // and not once for each window.
  std::string command = std::string(YOMITAS_PYTHON) + " " + (folder / "apply.py").string();
  // The unnamed stream closes at the end of the statement, so the script is completely on disk
  // before the command runs.
  std::ofstream(folder / "apply.py") << kApplyVoiLut;
  int k = 0;
  for (const Window& window : kWindows) {
    const auto path = folder / ("w" + std::to_string(k++) + ".dcm");
    writeImage(path, sourceOf(samples), windowed(window.level, window.width));
    const std::vector<uint8_t> greys = programGreys(window.level, window.width);
    // The script finds the expected greys by adding .greys to the image's path, so both names must
    // stay in step. It reads raw bytes, one for each of the 256 stored values.
    std::ofstream(path.string() + ".greys", std::ios::binary)
        .write(reinterpret_cast<const char*>(greys.data()), 256);
    command += " " + path.string();
  }
  const auto result = testing::runCommand(command);
  // The script prints ok only when no file differed; a list of problems or an empty output fails
  // here.
  EXPECT_EQ(result.output, "ok\n");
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
  // The spacing texts also show the number format: 0.35 keeps its digits, and 2.0 is written as 2
  // without a decimal point. A stack of one says "1 image" and names its file once, not as a
  // range.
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
      // Takes the first frames of the same three, so the last name in the comment follows from the
      // count: A.IMG for one and C.IMG for three.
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
// a warning, so that dciodvfy finds no value too long: DOS names of eight half-width katakana
// (28 bytes) in the Frame Label Vector (SH, 16 each). The Series Description names no folder, so a
// folder of 30 kanji (90 bytes) leaves it as it is.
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
    // The long folder is set on every frame, so it would show in the Series Description whichever
    // frame the writer looked at.
    frame.folder_text = "/tmp/" + kanji;
  }
  Warnings warnings;
  const auto path = folder / "out.dcm";
  // Encodes directly instead of through writeStack, because the warnings are checked below.
  testing::writeOutput(path, encodeDicomStack(frames, "scans", {}, placeOf({}), warnings));
  const auto result = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + path.string());
  EXPECT_EQ(result.output.find("Error"), std::string::npos) << result.output;
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good());
  EXPECT_EQ(text(*file.getDataset(), DCM_SeriesDescription).find("山"), std::string::npos);
  // Each katakana takes three bytes, so five make 15 and a sixth would end at byte 18, past the
  // limit of 16. The cut falls after the fifth, one byte short of the limit, and no character is
  // split.
  EXPECT_EQ(text(*file.getDataset(), DCM_FrameLabelVector), "ｱｲｳｴｵ\\ｹｺｻｼｽ");
  // Both names were cut, yet there is one warning for the attribute as a whole.
  ASSERT_EQ(warnings.size(), 1U);
  EXPECT_NE(warnings[0].find("FrameLabelVector"), std::string::npos) << warnings[0];
}

// A stack's Pixel Data, written by us after the dataset DCMTK wrote, is what DCMTK writes of the
// whole frames put in the dataset: the file's dataset, read back, its Pixel Data put again from
// the frames as a whole and written by DCMTK, gives the same bytes.
TEST(DicomStack, PixelDataWrittenAfterTheDatasetIsDcmtksOwn) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1), cornerImage(2)};
  std::vector<SourceImage> frames;
  std::vector<uint8_t> pixels;
  for (const auto& image : samples) {
    frames.push_back(sourceOf(image));
    pixels.insert(pixels.end(), image.begin(), image.end());
  }
  Warnings warnings;
  const std::vector<uint8_t> bytes = encodeDicomStack(frames, "scans", {}, placeOf({}), warnings);
  const auto ours = folder / "ours.dcm";
  testing::writeOutput(ours, bytes);
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(ours.c_str()).good());
  DcmDataset& dataset = *file.getDataset();
  // The element is removed first, so the one put in next is built by DCMTK from the plain samples
  // and keeps nothing of what was read from the file.
  ASSERT_TRUE(dataset.findAndDeleteElement(DCM_PixelData).good());
  ASSERT_TRUE(dataset
                  .putAndInsertUint8Array(DCM_PixelData, pixels.data(),
                                          static_cast<unsigned long>(pixels.size()))
                  .good());
  const auto theirs = folder / "theirs.dataset";
  ASSERT_TRUE(
      dataset.saveFile(theirs.c_str(), EXS_LittleEndianExplicit, EET_ExplicitLength, EGL_recalcGL)
          .good());
  // The dataset follows the preamble, DICM and the meta group, whose length its first element
  // gives.
  ASSERT_GT(bytes.size(), 144U);
  // The preamble's 128 bytes and DICM's 4 end at 132. The first element's tag, VR and length take
  // 8 more, so its four-byte value lies at 140 to 143, lowest byte first, and counts the bytes of
  // the group that follow it from 144. The top byte is widened before the shift so that it can't
  // reach the sign bit of an int.
  const std::size_t meta = 144 + (bytes[140] | (bytes[141] << 8) | (bytes[142] << 16) |
                                  (static_cast<std::size_t>(bytes[143]) << 24));
  // Compared as text, byte for byte.
  const std::string dataset_bytes(bytes.begin() + static_cast<std::ptrdiff_t>(meta), bytes.end());
  // A plain true or false keeps a failure from printing both datasets, which hold 196,608 bytes of
  // samples each.
  EXPECT_TRUE(dataset_bytes == testing::readFile(theirs));
}

}  // namespace
}  // namespace yomitas::exporting
