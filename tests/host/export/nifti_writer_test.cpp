// NIfTI files read back by nibabel (Debian's, under Debian's Python): the array is the files'
// bytes, rows from the last, and the affine puts row 0 anterior (the top of an axial view) and
// column 0 on the patient's right (the screen's left in the radiological convention); array and
// affine are those dcm2niix makes of our DICOM file of the same images.
#include "host/export/formats/nifti_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/export/formats/dicom_writer.h"
#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

// Prints "ok" when the file at argv[1] holds the raw images argv[4:] in order, upright, with the
// pixdim argv[2] in the units argv[3] (as nibabel names them); else what differs.
constexpr const char* kCheck = R"(
import sys
import nibabel as nib
import numpy as np
image = nib.load(sys.argv[1])
raws = [np.fromfile(p, np.uint8).reshape(256, 256) for p in sys.argv[4:]]
data = np.asanyarray(image.dataobj)
problems = []
def want(what, got, expected):
    if got != expected:
        problems.append(f'{what}: {got!r}, not {expected!r}')
want('shape', data.shape, (256, 256, len(raws)))
want('dtype', str(data.dtype), 'uint8')
for k, raw in enumerate(raws):
    # data[i, j, k]: i the column, j = 255 - the row of the file.
    want(f'frame {k}', bool((data[:, ::-1, k].T == raw).all()), True)
want('axes', nib.aff2axcodes(image.affine), ('L', 'A', 'S'))
want('qform is sform', bool(np.allclose(image.get_qform(), image.get_sform())), True)
codes = (int(image.header['qform_code']), int(image.header['sform_code']))
want('codes', codes, (1, 1))
top_left = image.affine @ [0, 255, 0, 1]
bottom_right = image.affine @ [255, 0, 0, 1]
# Row 0 is the most anterior (largest y), column 0 the patient's rightmost (largest x, RAS).
want('row 0 anterior', bool(top_left[1] > bottom_right[1]), True)
want('column 0 right', bool(top_left[0] > bottom_right[0]), True)
# The middle of the stack is the origin, as in dcm2niix's file of our DICOM.
middle = image.affine @ [127.5, 127.5, (len(raws) - 1) / 2, 1]
want('middle at the origin', bool(np.allclose(middle[:3], 0, atol=1e-4)), True)
want('pixdim', [float(v) for v in image.header['pixdim'][1:4]], [float(sys.argv[2])] * 2 + [1.0])
want('units', image.header.get_xyzt_units()[0], sys.argv[3])
print(f"cal {float(image.header['cal_min'])} {float(image.header['cal_max'])}")
print('descrip ' + image.header['descrip'].item().decode())
print(f"version {image.header['sizeof_hdr'].item()}")
print('\n'.join(problems) if problems else 'ok')
)";

Warnings writeNifti(const std::filesystem::path& path, std::span<const SourceImage> frames,
                    const std::string& description, const ExportSettings& settings) {
  Warnings warnings;
  testing::writeOutput(path, encodeNifti(frames, description, settings, warnings));
  return warnings;
}

// spacing: none checks for pixdim 1 in units unknown.
std::string checkWithNibabel(const ScratchFolder& folder, const std::filesystem::path& file,
                             const std::vector<viewer::CountImage>& images,
                             std::optional<double> spacing) {
  const auto script = folder / "check.py";
  std::ofstream(script) << kCheck;
  std::string command = std::string(YOMITAS_PYTHON) + " " + script.string() + " " + file.string() +
                        " " + std::to_string(spacing.value_or(1)) + (spacing ? " mm" : " unknown");
  for (std::size_t k = 0; k < images.size(); ++k) {
    const auto raw = folder / ("frame" + std::to_string(k) + ".raw");
    testing::writeBytes(raw, images[k]);
    command += " " + raw.string();
  }
  return testing::runCommand(command).output;
}

TEST(NiftiFile, OneImageReadsBackUprightToItsBytes) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage()};
  ExportSettings settings;
  settings.level = 100;
  settings.width = 50;
  settings.pixel_spacing_mm = 2.5;
  const auto path = folder / "CT01.nii.gz";
  const std::vector<SourceImage> frames = {sourceOf(samples[0])};
  // The returned list holds the warnings; these settings must give none.
  EXPECT_TRUE(writeNifti(path, frames, "scans/CT01.IMG", settings).empty());
  const std::string report = checkWithNibabel(folder, path, samples, 2.5);
  // ok is the last thing printed, after the descrip line. The newline in front ties the match to
  // the start of a line, so an "ok" inside a description or a problem does not count.
  EXPECT_NE(report.find("\nok"), std::string::npos) << report;
  // The display range is the level plus and minus half the width: 100 - 25 = 75 and 100 + 25 =
  // 125.
  EXPECT_NE(report.find("cal 75.0 125.0"), std::string::npos) << report;
  EXPECT_NE(report.find("descrip scans/CT01.IMG"), std::string::npos) << report;
}

// No spacing given: pixdim 1, in units the file says it does not know. Deflated in one call and
// as a stream a frame at a time (the limit lowered so that three frames cross it), the file
// reads back the same.
TEST(NiftiFile, StackHoldsTheFramesInOrder) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1), cornerImage(2)};
  std::vector<SourceImage> frames;
  for (const auto& s : samples) {
    frames.push_back(sourceOf(s));
  }
  for (const std::size_t held : {kNiftiHeldFrames, std::size_t{2}}) {
    SCOPED_TRACE(held);
    const auto path = folder / ("scans" + std::to_string(held) + ".nii.gz");
    HeldSamples frame_samples(frames);
    Warnings warnings;
    testing::writeOutput(path, bytesWrittenBy([&](int fd) {
                           writeNifti(frames, frame_samples, "scans", {}, warnings, fd,
                                      kNifti1FrameLimit, held);
                         }));
    const std::string report = checkWithNibabel(folder, path, samples, std::nullopt);
    EXPECT_NE(report.find("\nok"), std::string::npos) << report;
    EXPECT_NE(report.find("cal 0.0 256.0"), std::string::npos) << report;
  }
}

// A stack of more frames than NIfTI-1 counts is NIfTI-2, with the same header's fields: the
// limit is lowered here so that three frames cross it.
TEST(NiftiFile, StackBeyondNifti1sSlicesIsNifti2WithTheSameFields) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage(0), cornerImage(1), cornerImage(2)};
  std::vector<SourceImage> frames;
  for (const auto& s : samples) {
    frames.push_back(sourceOf(s));
  }
  ExportSettings settings;
  settings.pixel_spacing_mm = 2;
  for (const auto& [limit, version] : {std::pair(3, "version 348"), std::pair(2, "version 540")}) {
    const auto path = folder / ("scans" + std::to_string(limit) + ".nii.gz");
    Warnings warnings;
    testing::writeOutput(
        path, encodeNifti(frames, "scans", settings, warnings, static_cast<std::size_t>(limit)));
    const std::string report = checkWithNibabel(folder, path, samples, 2);
    EXPECT_NE(report.find("\nok"), std::string::npos) << report;
    EXPECT_NE(report.find(version), std::string::npos) << report;
    EXPECT_NE(report.find("cal 0.0 256.0"), std::string::npos) << report;
    EXPECT_NE(report.find("descrip scans"), std::string::npos) << report;
  }
}

TEST(NiftiFile, WidthOfZeroLeavesNoDisplayRangeWithAWarning) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage()};
  ExportSettings settings;
  settings.width = 0;
  const auto path = folder / "CT01.nii.gz";
  const std::vector<SourceImage> frames = {sourceOf(samples[0])};
  EXPECT_EQ(writeNifti(path, frames, "CT01.IMG", settings).size(), 1U);
  const std::string report = checkWithNibabel(folder, path, samples, std::nullopt);
  EXPECT_NE(report.find("cal 0.0 0.0"), std::string::npos) << report;
}

TEST(NiftiFile, LongNonAsciiDescriptionIsCutAtACharacter) {
  ScratchFolder folder;
  const std::vector<viewer::CountImage> samples = {cornerImage()};
  const std::vector<SourceImage> frames = {sourceOf(samples[0])};
  // 30 three-byte characters: 90 bytes, of which 79 fit, cut back to 78 (26 characters).
  std::string description;
  for (int k = 0; k < 30; ++k) {
    description += "画";
  }
  const auto path = folder / "long.nii.gz";
  writeNifti(path, frames, description, {});
  const std::string report = checkWithNibabel(folder, path, samples, std::nullopt);
  EXPECT_NE(report.find("descrip " + description.substr(0, 78) + "\n"), std::string::npos)
      << report;
}

// Prints "ok" when the NIfTI file argv[1] has the array and affine of dcm2niix's conversion in
// folder argv[2]; else what differs.
constexpr const char* kCompare = R"(
import glob
import sys
import nibabel as nib
import numpy as np
ours = nib.load(sys.argv[1])
converted = glob.glob(sys.argv[2] + '/*.nii')
if len(converted) != 1:
    sys.exit(f'dcm2niix made {converted}')
theirs = nib.load(converted[0])
problems = []
if ours.shape != theirs.shape:
    problems.append(f'shape {ours.shape}, not {theirs.shape}')
elif not (np.asanyarray(ours.dataobj) == np.asanyarray(theirs.dataobj)).all():
    problems.append('the arrays differ')
if not np.allclose(ours.affine, theirs.affine, atol=1e-4):
    problems.append(f'affine\n{ours.affine}\nnot\n{theirs.affine}')
print('\n'.join(problems) if problems else 'ok')
)";

// The images as one DICOM file (a stack when more than one) and as NIfTI, the DICOM converted by
// dcm2niix, the two NIfTI files compared.
std::string compareWithDcm2niix(const std::vector<viewer::CountImage>& samples) {
  ScratchFolder folder;
  std::vector<SourceImage> frames;
  for (std::size_t k = 0; k < samples.size(); ++k) {
    frames.push_back(sourceOf(samples[k], "scans/F" + std::to_string(k) + ".IMG"));
  }
  ExportSettings settings;
  settings.pixel_spacing_mm = 0.5;
  Warnings warnings;
  DicomPlace place;
  place.study_uid = "2.25.1";
  place.series_uid = "2.25.2";
  std::filesystem::create_directory(folder / "dicom");
  std::filesystem::create_directory(folder / "converted");
  testing::writeOutput(folder / "dicom" / "scans.dcm",
                       samples.size() == 1
                           ? encodeDicomImage(frames.front(), settings, place, warnings)
                           : encodeDicomStack(frames, "scans", settings, place, warnings));
  testing::writeOutput(folder / "scans.nii.gz", encodeNifti(frames, "scans", settings, warnings));
  const auto converted =
      testing::runCommand(std::string(YOMITAS_DCM2NIIX) + " -b n -z n -f converted -o " +
                          (folder / "converted").string() + " " + (folder / "dicom").string());
  if (converted.status != 0) {
    return converted.output;
  }
  std::ofstream(folder / "compare.py") << kCompare;
  return testing::runCommand(std::string(YOMITAS_PYTHON) + " " + (folder / "compare.py").string() +
                             " " + (folder / "scans.nii.gz").string() + " " +
                             (folder / "converted").string())
      .output;
}

TEST(NiftiFile, IsWhatDcm2niixMakesOfOurDicomForAnImageAndAStack) {
  EXPECT_EQ(compareWithDcm2niix({cornerImage()}), "ok\n");
  EXPECT_EQ(compareWithDcm2niix({cornerImage(0), cornerImage(1), cornerImage(2)}), "ok\n");
}

}  // namespace
}  // namespace yomitas::exporting
