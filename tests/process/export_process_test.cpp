// yomitas export as a whole process, each format read back by its field's own tools: DICOM by
// dciodvfy and DCMTK, NIfTI by nibabel, TIFF by libtiff, PNG by libpng, CSV as text. The bundled
// samples and a folder of some hundreds of copies with broken files among them; stacks in the
// chooser's order; a folder's series numbered in that order; the summary; the exit statuses;
// the same bytes from a second run.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/export/command/export_request.h"
#include "support/export_command.h"
#include "support/export_rig.h"
#include "support/png_read.h"
#include "support/read_file.h"
#include "support/small_disk.h"
#include "support/test_folder.h"
#include "support/text_columns.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using yomitas::testing::exportRun;
using yomitas::testing::Outcome;
using yomitas::testing::TestFolder;

constexpr std::size_t kImage = 65536;

Bytes bytesOf(const fs::path& path) {
  return testing::fileBytes(path);
}

Bytes firstImage(const fs::path& path) {
  Bytes bytes = bytesOf(path);
  bytes.resize(std::min(bytes.size(), kImage));
  return bytes;
}

// The images a folder holds, by their output name (the file name without .IMG), and the bytes
// the viewer reads from each.
using Expected = std::map<std::string, Bytes>;

Expected samples() {
  Expected expected;
  for (const auto& entry : fs::directory_iterator(fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA")) {
    if (entry.path().extension() == ".IMG") {
      expected[entry.path().stem().string()] = firstImage(entry.path());
    }
  }
  return expected;
}

// Copies of the samples, each with its number in its first two bytes so that no two outputs
// could be swapped unseen; one longer than an image (of which the first 65,536 bytes count); and
// the broken ones: short, empty, unreadable, and a directory named like an image.
const std::vector<std::string> kBroken = {"SHORT.IMG", "EMPTY.IMG", "NOREAD.IMG", "DIR.IMG"};

Expected makeCopies(const fs::path& folder, int count) {
  fs::create_directories(folder);
  const Expected originals = samples();
  std::vector<Bytes> bases;
  for (const auto& [name, bytes] : originals) {
    bases.push_back(bytes);
  }
  Expected expected;
  for (int k = 0; k < count; ++k) {
    Bytes bytes = bases[static_cast<std::size_t>(k) % bases.size()];
    bytes[0] = static_cast<uint8_t>(k & 0xFF);
    bytes[1] = static_cast<uint8_t>(k >> 8);
    char name[16];
    std::snprintf(name, sizeof name, "IMG%04d", k);
    std::ofstream(folder / (std::string(name) + ".IMG"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(kImage));
    expected[name] = bytes;
  }
  Bytes longer(70000);
  for (std::size_t k = 0; k < longer.size(); ++k) {
    longer[k] = static_cast<uint8_t>(k * 13 / 7);
  }
  std::ofstream(folder / "LONG.IMG", std::ios::binary)
      .write(reinterpret_cast<const char*>(longer.data()),
             static_cast<std::streamsize>(longer.size()));
  expected["LONG"] = Bytes(longer.begin(), longer.begin() + kImage);
  std::ofstream(folder / "SHORT.IMG", std::ios::binary) << std::string(1000, 'x');
  std::ofstream(folder / "EMPTY.IMG", std::ios::binary);
  std::ofstream(folder / "NOREAD.IMG", std::ios::binary) << std::string(kImage, 'n');
  fs::permissions(folder / "NOREAD.IMG", fs::perms::none);
  fs::create_directory(folder / "DIR.IMG");
  return expected;
}

void removeBroken(const fs::path& folder) {
  for (const std::string& name : kBroken) {
    fs::remove(folder / name);
  }
}

// --- Reading each format back ---------------------------------------------------------------

struct DicomFile {
  bool loaded = false;
  Bytes pixels;
  int frames = 0;
  std::map<std::string, std::string> texts;  // by attribute keyword
};

DicomFile readDicom(const fs::path& path) {
  DicomFile file;
  DcmFileFormat format;
  if (format.loadFile(path.c_str()).bad()) {
    return file;
  }
  file.loaded = true;
  DcmDataset& data = *format.getDataset();
  const Uint8* pixels = nullptr;
  unsigned long count = 0;
  if (data.findAndGetUint8Array(DCM_PixelData, pixels, &count).good()) {
    file.pixels.assign(pixels, pixels + count);
  }
  const std::pair<const char*, DcmTagKey> wanted[] = {
      {"InstanceNumber", DCM_InstanceNumber},     {"SeriesInstanceUID", DCM_SeriesInstanceUID},
      {"StudyInstanceUID", DCM_StudyInstanceUID}, {"SOPInstanceUID", DCM_SOPInstanceUID},
      {"NumberOfFrames", DCM_NumberOfFrames},     {"FrameLabelVector", DCM_FrameLabelVector},
      {"ImageComments", DCM_ImageComments},       {"Modality", DCM_Modality},
      {"PatientName", DCM_PatientName},           {"WindowCenter", DCM_WindowCenter}};
  for (const auto& [keyword, tag] : wanted) {
    OFString value;
    if (data.findAndGetOFStringArray(tag, value).good()) {
      file.texts[keyword] = value.c_str();
    }
  }
  file.frames = file.texts.count("NumberOfFrames") ? std::stoi(file.texts["NumberOfFrames"]) : 1;
  return file;
}

// dciodvfy on every file; the names of those it finds an error in, with what it said.
std::string dciodvfyErrors(const fs::path& folder) {
  std::string errors;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const auto result =
        testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + entry.path().string());
    if (result.output.find("Error") != std::string::npos) {
      errors += entry.path().string() + ":\n" + result.output;
    }
  }
  return errors;
}

std::vector<Bytes> readTiffPages(const fs::path& path) {
  std::vector<Bytes> pages;
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  if (!tiff) {
    return pages;
  }
  do {
    Bytes page(kImage);
    for (uint32_t row = 0; row < 256; ++row) {
      TIFFReadScanline(tiff.get(), page.data() + row * 256, row);
    }
    pages.push_back(std::move(page));
  } while (TIFFReadDirectory(tiff.get()) == 1);
  return pages;
}

Bytes readCsv(const fs::path& path) {
  std::istringstream text(testing::readFile(path));
  Bytes counts;
  std::string line;
  while (std::getline(text, line)) {
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, ',')) {
      counts.push_back(static_cast<uint8_t>(std::stoi(field)));
    }
  }
  return counts;
}

// nibabel reads each OUT/NAME.nii.gz (argv[1], a folder) and compares it, upright (its rows from
// the last, as dcm2niix lays them out), with the frames named after it in argv[2:] as
// NAME=RAW[+RAW...]; prints "ok" or what differs.
constexpr const char* kNiftiCheck = R"(
import sys
import nibabel as nib
import numpy as np
problems = []
for wanted in sys.argv[2:]:
    name, raws = wanted.split('=')
    image = nib.load(f'{sys.argv[1]}/{name}.nii.gz')
    data = np.asanyarray(image.dataobj)
    frames = [np.fromfile(p, np.uint8)[:65536].reshape(256, 256) for p in raws.split('+')]
    if data.shape != (256, 256, len(frames)) or data.dtype != np.uint8:
        problems.append(f'{name}: shape {data.shape} {data.dtype}')
        continue
    for k, frame in enumerate(frames):
        if not (data[:, ::-1, k].T == frame).all():
            problems.append(f'{name}: frame {k} differs')
    top_left = image.affine @ [0, 255, 0, 1]
    bottom_left = image.affine @ [0, 0, 0, 1]
    if nib.aff2axcodes(image.affine) != ('L', 'A', 'S') or not top_left[1] > bottom_left[1]:
        problems.append(f'{name}: not upright: {nib.aff2axcodes(image.affine)}')
print('\n'.join(problems) if problems else 'ok')
)";

std::string niftiProblems(const TestFolder& scratch, const fs::path& out,
                          const std::map<std::string, std::vector<fs::path>>& frames_of) {
  const fs::path script = scratch / "check_nifti.py";
  std::ofstream(script) << kNiftiCheck;
  std::string command = std::string(YOMITAS_PYTHON) + " " + script.string() + " " + out.string();
  for (const auto& [name, frames] : frames_of) {
    command += " " + name + "=";
    for (std::size_t k = 0; k < frames.size(); ++k) {
      command += (k == 0 ? "" : "+") + frames[k].string();
    }
  }
  return testing::runCommand(command).output;
}

// Every image's output holds its bytes, and OUT holds nothing else.
void expectEachImageReadsBack(const std::string& format, const fs::path& out,
                              const fs::path& sources, const Expected& expected,
                              const TestFolder& scratch) {
  const std::map<std::string, std::string> extensions = {
      {"dicom", ".dcm"}, {"nifti", ".nii.gz"}, {"tiff", ".tif"}, {"png", ".png"}, {"csv", ".csv"}};
  std::size_t outputs = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) {
    ++outputs;
  }
  EXPECT_EQ(outputs, expected.size()) << format;
  std::map<std::string, std::vector<fs::path>> nifti_frames;
  for (const auto& [name, bytes] : expected) {
    const fs::path file = out / (name + extensions.at(format));
    SCOPED_TRACE(file.string());
    if (format == "dicom") {
      const DicomFile dicom = readDicom(file);
      ASSERT_TRUE(dicom.loaded);
      EXPECT_EQ(dicom.pixels, bytes);
    } else if (format == "tiff") {
      EXPECT_EQ(readTiffPages(file), std::vector<Bytes>{bytes});
    } else if (format == "png") {
      const auto png = yomitas::testing::readPng(file, true);
      EXPECT_EQ(png.width, 256);
      EXPECT_EQ(png.bytes, bytes);
    } else if (format == "csv") {
      EXPECT_EQ(readCsv(file), bytes);
    } else {
      nifti_frames[name] = {sources / (name + ".IMG")};
    }
  }
  if (format == "dicom") {
    EXPECT_EQ(dciodvfyErrors(out), "");
  }
  if (format == "nifti") {
    EXPECT_EQ(niftiProblems(scratch, out, nifti_frames), "ok\n");
  }
}

class EveryFormat : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryFormat, TheSamplesExportToTheirBytes) {
  TestFolder scratch("yomitas-export");
  const fs::path sources = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  const Outcome run = exportRun("--format " + GetParam() + " --out " + (scratch / "out").string() +
                                " " + sources.string());
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_TRUE(run.output.starts_with("yomitas export: exported 5 of 5 in ")) << run.output;
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << "the summary line alone";
  expectEachImageReadsBack(GetParam(), scratch / "out", sources, samples(), scratch);
}

// The broken files are each named with the reason and the others are all exported; the longer
// file gives its first 65,536 bytes and a note.
TEST_P(EveryFormat, AFolderOfCopiesExportsAroundItsBrokenFiles) {
  TestFolder scratch("yomitas-export");
  const fs::path copies = scratch / "copies";
  const Expected expected = makeCopies(copies, 300);
  const Outcome run = exportRun("--format " + GetParam() + " --jobs 4 --out " +
                                (scratch / "out").string() + " " + copies.string());
  EXPECT_EQ(run.status, 4) << run.output;
  for (const std::string& broken : kBroken) {
    EXPECT_NE(run.output.find((copies / broken).string() + ": "), std::string::npos)
        << broken << "\n"
        << run.output;
  }
  EXPECT_NE(run.output.find("LONG.IMG: is 70000 bytes long: only its first 65536 are read"),
            std::string::npos)
      << run.output;
  expectEachImageReadsBack(GetParam(), scratch / "out", copies, expected, scratch);
}

INSTANTIATE_TEST_SUITE_P(Export, EveryFormat,
                         ::testing::Values("dicom", "nifti", "tiff", "png", "csv"));

// With --stack the folder is one file, OUT/FOLDER.EXT, its frames in the chooser's order of the
// folder's DOS names, which differs from the host's order of these names: the chooser sorts the
// blank-padded base name ("A" before "A-1", "B" from "b.img" before "C").
class Stacks : public ::testing::TestWithParam<std::string> {};

TEST_P(Stacks, AFolderBecomesOneFileInTheChoosersOrder) {
  TestFolder scratch("yomitas-export");
  const fs::path folder = scratch / "scans";
  Expected expected = makeCopies(folder, 40);
  removeBroken(folder);
  const std::vector<std::string> odd_names = {"b.img", "C.IMG", "A-1.IMG", "A.IMG"};
  for (std::size_t k = 0; k < odd_names.size(); ++k) {
    expected[fs::path(odd_names[k]).stem().string()] = Bytes(kImage, static_cast<uint8_t>(k + 1));
    std::ofstream(folder / odd_names[k], std::ios::binary) << std::string(kImage, char(k + 1));
  }
  const std::vector<std::string> order = {"A", "A-1", "B", "C"};
  const Outcome run = exportRun("--format " + GetParam() + " --stack --out " +
                                (scratch / "out").string() + " " + folder.string());
  EXPECT_EQ(run.status, 0) << run.output;
  // The chooser's order: A, A-1, B, C, then IMG0000..., then LONG.
  std::vector<Bytes> frames;
  std::vector<fs::path> frame_files;
  for (const std::string& name : order) {
    frames.push_back(expected.at(name == "B" ? "b" : name));
    frame_files.push_back(folder / (name == "B" ? "b.img" : name + ".IMG"));
  }
  for (const auto& [name, bytes] : expected) {
    if (name.starts_with("IMG") || name == "LONG") {
      frames.push_back(bytes);
      frame_files.push_back(folder / (name + ".IMG"));
    }
  }
  const fs::path out = scratch / "out";
  if (GetParam() == "dicom") {
    const DicomFile dicom = readDicom(out / "scans.dcm");
    ASSERT_TRUE(dicom.loaded);
    EXPECT_EQ(dicom.frames, static_cast<int>(frames.size()));
    Bytes joined;
    for (const Bytes& frame : frames) {
      joined.insert(joined.end(), frame.begin(), frame.end());
    }
    EXPECT_EQ(dicom.pixels == joined, true);
    EXPECT_TRUE(dicom.texts.at("FrameLabelVector").starts_with("A.IMG\\A-1.IMG\\B.IMG\\C.IMG\\"))
        << dicom.texts.at("FrameLabelVector");
    EXPECT_EQ(dciodvfyErrors(out), "");
  } else if (GetParam() == "tiff") {
    EXPECT_EQ(readTiffPages(out / "scans.tif") == frames, true);
  } else {
    EXPECT_EQ(niftiProblems(scratch, out, {{"scans", frame_files}}), "ok\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Export, Stacks, ::testing::Values("dicom", "nifti", "tiff"));

// One series per folder, its Instance Numbers in the chooser's order; one study for the run,
// unless --study-uid names it. One job reads both folders, each on a drive of its own.
TEST(ExportDicom, EachFolderIsASeriesNumberedInTheChoosersOrder) {
  TestFolder scratch("yomitas-export");
  const std::vector<std::string> names = {"b.img", "C.IMG", "A-1.IMG", "A.IMG"};
  // Folder two's images differ from folder one's of the same name.
  const std::map<std::string, char> first_byte = {{"one", 1}, {"two", 11}};
  for (const auto& [folder, first] : first_byte) {
    fs::create_directories(scratch / "study" / folder);
    for (std::size_t k = 0; k < names.size(); ++k) {
      std::ofstream(scratch / "study" / folder / names[k], std::ios::binary)
          << std::string(kImage, static_cast<char>(first + static_cast<char>(k)));
    }
  }
  for (const std::string uid : {"", "1.2.826.0.1.3680043.2.1143"}) {
    SCOPED_TRACE(uid);
    const fs::path out = scratch / ("out" + uid);
    const Outcome run = exportRun("--format dicom --recursive --jobs 1 " +
                                  (uid.empty() ? "" : "--study-uid " + uid) + " --out " +
                                  out.string() + " " + (scratch / "study").string());
    ASSERT_EQ(run.status, 0) << run.output;
    // The name, its instance number and its place in names.
    const std::map<std::string, std::pair<std::string, int>> numbers = {
        {"A", {"1", 3}}, {"A-1", {"2", 2}}, {"b", {"3", 0}}, {"C", {"4", 1}}};
    std::map<std::string, std::set<std::string>> series;  // by folder
    std::set<std::string> studies;
    for (const char* folder : {"one", "two"}) {
      for (const auto& [name, number] : numbers) {
        const DicomFile dicom = readDicom(out / folder / (name + ".dcm"));
        ASSERT_TRUE(dicom.loaded) << folder << "/" << name;
        EXPECT_EQ(dicom.texts.at("InstanceNumber"), number.first) << folder << "/" << name;
        EXPECT_EQ(dicom.pixels,
                  Bytes(kImage, static_cast<uint8_t>(first_byte.at(folder) + number.second)));
        series[folder].insert(dicom.texts.at("SeriesInstanceUID"));
        studies.insert(dicom.texts.at("StudyInstanceUID"));
      }
    }
    EXPECT_EQ(series["one"].size(), 1u);
    EXPECT_EQ(series["two"].size(), 1u);
    EXPECT_NE(series["one"], series["two"]);
    ASSERT_EQ(studies.size(), 1u);
    if (!uid.empty()) {
      EXPECT_EQ(*studies.begin(), uid);
    }
  }
}

// The summary alone: one row per image read, in the order planned, its counts added up here
// from the bytes; a path holding a comma and a quote is quoted as RFC 4180 has it.
// --help within 80 columns, each option's text apart from its name, every format named.
TEST(ExportHelp, FitsEightyColumnsAndNamesEveryFormat) {
  const Outcome run = exportRun("--help");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(yomitas::testing::linesWiderThan(run.output, 80), std::vector<std::string>{});
  EXPECT_NE(run.output.find("--format dicom|nifti|tiff|png|csv|none"), std::string::npos)
      << run.output;
}

TEST(ExportSummary, OneRowPerImageWithItsCounts) {
  TestFolder scratch("yomitas-export");
  const fs::path folder = scratch / "in";
  fs::create_directories(folder);
  Bytes ones(kImage, 1);
  Bytes peak(kImage, 0);
  peak[300] = 200;
  peak[301] = 7;
  std::ofstream(folder / "ONES.IMG", std::ios::binary)
      .write(reinterpret_cast<const char*>(ones.data()), kImage);
  std::ofstream(folder / "a,\"b.IMG", std::ios::binary)
      .write(reinterpret_cast<const char*>(peak.data()), kImage);
  std::ofstream(folder / "SHORT.IMG", std::ios::binary) << "abc";
  const fs::path summary = scratch / "counts.csv";
  const Outcome run =
      exportRun("--format none --summary " + summary.string() + " '" + folder.string() + "'");
  EXPECT_EQ(run.status, 4) << run.output;  // the short file
  const std::string quoted = "\"" + (folder / "a,\"\"b.IMG").string() + "\"";
  EXPECT_EQ(testing::readFile(summary),
            "path,dos_name,size_bytes,max_counts,total_counts,mean_counts,nonzero_samples,output,"
            "file_id,frame\r\n" +
                (folder / "ONES.IMG").string() + ",ONES.IMG,65536,1,65536,1.0000,65536,,,\r\n" +
                quoted + ",A__B~1.IMG,65536,200,207,0.0032,2,,,\r\n")
      << run.output;
}

// Beside another format each row names the file written: the image's own, or its folder's stack
// and the image's frame in it (in the chooser's order: ANKLE, CT01, ECHO01, ECHO06, MR01).
TEST(ExportSummary, NamesTheOutputOfEachImage) {
  const fs::path sources = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  for (const std::string format : {"png", "dicom --stack"}) {
    SCOPED_TRACE(format);
    TestFolder scratch("yomitas-export");
    const fs::path out = scratch / "out";
    const Outcome run =
        exportRun("--format " + format + " --summary " + (scratch / "s.csv").string() + " --out " +
                  out.string() + " " + sources.string());
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string table = testing::readFile(scratch / "s.csv");
    std::string expected_outputs;
    int frame = 0;
    for (const auto& [name, bytes] : samples()) {
      const std::string output =
          format == "png" ? (out / (name + ".png")).string() + ",,"
                          : (out / "ECHODATA.dcm").string() + ",," + std::to_string(++frame);
      const std::string row_start = (sources / (name + ".IMG")).string() + "," + name + ".IMG,";
      const std::size_t row = table.find(row_start);
      ASSERT_NE(row, std::string::npos) << table;
      EXPECT_EQ(table.substr(row, table.find("\r\n", row) - row).ends_with("," + output), true)
          << table;
    }
  }
}

struct StatusCase {
  const char* name;
  std::string arguments;  // SAMPLES, OUT, FILE, EMPTY and SHORT stand for the test's paths
  int status;
};

std::ostream& operator<<(std::ostream& out, const StatusCase& c) {
  return out << c.name;
}

class ExportStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(ExportStatus, EndsWithTheStatusOfWhatHappened) {
  TestFolder scratch("yomitas-export");
  std::ofstream(scratch / "FILE") << "x";
  fs::create_directories(scratch / "EMPTY");
  std::ofstream(scratch / "SHORT.IMG") << "x";
  const std::map<std::string, std::string> places = {
      {"SAMPLES", (fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA").string()},
      {"OUT", (scratch / "out").string()},
      {"FILE", (scratch / "FILE").string()},
      {"EMPTY", (scratch / "EMPTY").string()},
      {"SHORT", (scratch / "SHORT.IMG").string()}};
  std::string arguments = GetParam().arguments;
  for (const auto& [word, path] : places) {
    for (std::size_t at = arguments.find(word); at != std::string::npos;
         at = arguments.find(word, at + path.size())) {
      arguments.replace(at, word.size(), path);
    }
  }
  const Outcome run = exportRun(arguments);
  EXPECT_EQ(run.status, GetParam().status) << arguments << "\n" << run.output;
  // A usage error says what was wrong; the others also name the command and the input.
  if (GetParam().status == 2) {
    EXPECT_NE(run.output.find("Run with --help"), std::string::npos) << run.output;
  } else if (GetParam().status != 0) {
    EXPECT_NE(run.output.find("yomitas export: "), std::string::npos) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Export, ExportStatus,
    ::testing::Values(
        StatusCase{"png", "--format png --out OUT SAMPLES", 0},
        StatusCase{"dicom_through_the_helper", "--format dicom --out OUT SAMPLES", 0},
        StatusCase{"summary_alone", "--format none --summary OUT/s.csv SAMPLES", 0},
        StatusCase{"stack_of_png", "--format png --stack --out OUT SAMPLES", 2},
        StatusCase{"stack_of_csv", "--format csv --stack --out OUT SAMPLES", 2},
        StatusCase{"unknown_format", "--format bmp --out OUT SAMPLES", 2},
        StatusCase{"jobs_decimal", "--format png --jobs 16 --out OUT SAMPLES", 0},
        StatusCase{"no_format", "--out OUT SAMPLES", 2},
        StatusCase{"none_without_summary", "--format none SAMPLES", 2},
        StatusCase{"no_out", "--format tiff SAMPLES", 2},
        StatusCase{"bad_modality", "--format dicom --modality ot --out OUT SAMPLES", 2},
        StatusCase{"bad_study_uid", "--format dicom --study-uid 1.02 --out OUT SAMPLES", 2},
        StatusCase{"long_patient_name",
                   "--format dicom --patient-name " + std::string(65, 'x') + " --out OUT SAMPLES",
                   2},
        StatusCase{"no_images_in_the_folder", "--format png --out OUT EMPTY", 4},
        StatusCase{"no_images_through_the_helper", "--format nifti --out OUT EMPTY", 4},
        StatusCase{"a_short_file", "--format dicom --out OUT SHORT", 4},
        StatusCase{"out_is_a_file", "--format png --out FILE SAMPLES", 1},
        StatusCase{"out_is_a_file_for_the_helper", "--format tiff --out FILE SAMPLES", 1},
        StatusCase{"summary_into_a_file", "--format csv --summary FILE/s.csv --out OUT SAMPLES",
                   1}),
    [](const auto& test) { return std::string(test.param.name); });

// An output that cannot be written, on a full disk or in a folder no one may write, is reported
// with its name and the system's reason, whichever executable writes it; the other images are
// still tried, and nothing is left under the name or beside it.
TEST(ExportFailure, AnOutputThatCannotBeWrittenIsReportedWithItsNameAndReason) {
  using yomitas::testing::DiskAccess;
  struct Case {
    const char* name;
    DiskAccess access;
    std::string arguments;  // DISK stands for the disk's folder
    int status;
    std::string said;
    const char* not_left;  // under DISK
  };
  const std::string samples = (fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA").string();
  const Case cases[] = {
      {"png on a full disk", DiskAccess::kReadWrite, "--format png --out DISK " + samples, 4,
       ": cannot write DISK/CT01.png: No space left on device\n", "CT01.png"},
      {"dicom on a full disk", DiskAccess::kReadWrite, "--format dicom --out DISK " + samples, 4,
       ": cannot write DISK/CT01.dcm: No space left on device\n", "CT01.dcm"},
      {"tiff in a read-only folder", DiskAccess::kReadOnly, "--format tiff --out DISK " + samples,
       4, ": cannot write DISK/CT01.tif: Read-only file system\n", "CT01.tif"},
      {"a nifti stack in a read-only folder", DiskAccess::kReadOnly,
       "--format nifti --stack --out DISK " + samples, 4,
       ": its folder's stack DISK/ECHODATA.nii.gz was not written: cannot write "
       "DISK/ECHODATA.nii.gz.frames.csv: Read-only file system\n",
       "ECHODATA.nii.gz"},
      {"the summary in a read-only folder", DiskAccess::kReadOnly,
       "--format none --summary DISK/s.csv " + samples, 1,
       "yomitas export: cannot write DISK/s.csv: Read-only file system\n", "s.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder scratch("yomitas-export");
    const yomitas::testing::SmallDisk disk(scratch / "disk", 8, c.access);
    if (!disk.mounted()) {
      GTEST_SKIP() << disk.error();
    }
    const auto disk_path = [&](std::string text) {
      for (std::size_t at = text.find("DISK"); at != std::string::npos; at = text.find("DISK")) {
        text.replace(at, 4, disk.path().string());
      }
      return text;
    };
    const Outcome run = exportRun(disk_path(c.arguments));
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(disk_path(c.said)), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(disk.path() / c.not_left));
    for (const auto& entry : fs::directory_iterator(disk.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".yomitas-")) << entry.path();
    }
  }
}

// The helper is run by yomitas export alone: any other command line is refused, and so is a
// descriptor that holds no request; nothing is written.
TEST(ExportHelper, RefusesAnythingButARequestFromYomitas) {
  TestFolder scratch("yomitas-export");
  std::ofstream(scratch / "request") << "not a request";
  const std::string out = (scratch / "out").string();
  const std::string samples = (fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA").string();
  const std::string usage =
      "yomitas-export: this is the helper of yomitas export, which runs it with --request-fd=N "
      "alone; run yomitas export instead\n";
  const std::tuple<const char*, std::string, int, std::string> cases[] = {
      {"no argument", "", 2, usage},
      {"the user's command line", "--format dicom --out " + out + " " + samples, 2, usage},
      {"help", "--help", 2, usage},
      {"a second argument", "--request-fd=3 " + samples, 2, usage},
      {"a descriptor not open", "--request-fd=999", 1,
       "yomitas-export: descriptor 999 holds no request: it is not open\n"},
      {"a file on disk", "--request-fd=3 3<" + (scratch / "request").string(), 1,
       "yomitas-export: descriptor 3 holds no request: it is not a sealed memory file\n"},
  };
  for (const auto& [name, arguments, status, said] : cases) {
    const auto result = testing::runCommand(std::string(YOMITAS_EXPORT_HELPER) + " " + arguments);
    EXPECT_EQ(WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, status) << name;
    EXPECT_EQ(result.output, said) << name;
  }
  // A request for a format yomitas writes itself, its descriptor inherited as yomitas leaves it.
  ExportOptions png;
  png.format = ExportFormat::kPng;
  png.out_directory = out;
  png.inputs = {samples};
  const RequestFile request(png);
  const auto result = testing::runCommand(std::string(YOMITAS_EXPORT_HELPER) + " " +
                                          requestArgument(request.descriptor()));
  EXPECT_EQ(WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, 1);
  EXPECT_EQ(result.output, "yomitas-export: the request is for png, which yomitas writes itself\n");
  EXPECT_FALSE(fs::exists(out));
}

// The same files give the same bytes, whatever the number of jobs and whether the outputs were
// there before.
TEST(ExportAgain, TheSameFilesGiveTheSameBytes) {
  TestFolder scratch("yomitas-export");
  const fs::path copies = scratch / "copies";
  makeCopies(copies, 30);
  // A stack is of whole folders: one without the broken files.
  const fs::path whole = scratch / "whole";
  makeCopies(whole, 30);
  removeBroken(whole);
  for (const std::string format : {"dicom", "nifti", "tiff", "png", "csv"}) {
    for (const std::string stack : {"", " --stack"}) {
      if (!stack.empty() && (format == "png" || format == "csv")) {
        continue;
      }
      SCOPED_TRACE(format + stack);
      const fs::path first = scratch / "first";
      const fs::path second = scratch / "second";
      for (const auto& [out, jobs] :
           {std::pair(first, 1), std::pair(second, 6), std::pair(second, 3)}) {
        exportRun("--format " + format + stack + " --jobs " + std::to_string(jobs) + " --out " +
                  out.string() + " " + (stack.empty() ? copies : whole).string());
      }
      std::size_t compared = 0;
      for (const auto& entry : fs::directory_iterator(first)) {
        EXPECT_EQ(bytesOf(entry.path()) == bytesOf(second / entry.path().filename()), true)
            << entry.path();
        ++compared;
      }
      // A NIfTI or TIFF stack has its frame map beside it.
      EXPECT_EQ(compared, stack.empty() ? 31u : format == "dicom" ? 1u : 2u);
      fs::remove_all(first);
      fs::remove_all(second);
    }
  }
}

// The helper reads a dictionary of its own, of the attributes it writes, unless DCMDICTPATH
// names one: a file or a stack written with DCMTK's whole dictionary is the same, byte for byte.
TEST(ExportDicom, TheHelpersOwnDictionaryWritesWhatTheWholeOneWrites) {
  TestFolder scratch("yomitas-export");
  const fs::path sources = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  for (const std::string stack : {"", "--stack "}) {
    const std::string arguments = "--format dicom --patient-name 山田^太郎 " + stack;
    const Outcome own =
        exportRun(arguments + "--out " + (scratch / "own").string() + " " + sources.string());
    const Outcome whole =
        testing::runCommand(std::string("DCMDICTPATH=") + YOMITAS_DCMTK_DICTIONARY + " " +
                            YOMITAS_EXECUTABLE + " export " + arguments + "--out " +
                            (scratch / "whole").string() + " " + sources.string())
                    .status == 0
            ? Outcome{0, ""}
            : Outcome{1, ""};
    ASSERT_EQ(own.status, 0) << own.output;
    ASSERT_EQ(whole.status, 0);
    std::size_t compared = 0;
    for (const auto& entry : fs::directory_iterator(scratch / "own")) {
      EXPECT_EQ(bytesOf(entry.path()) == bytesOf(scratch / "whole" / entry.path().filename()), true)
          << entry.path();
      ++compared;
    }
    EXPECT_EQ(compared, stack.empty() ? samples().size() : 1u);
    fs::remove_all(scratch / "own");
    fs::remove_all(scratch / "whole");
  }
}

// DCMTK's dictionary is loaded once, before any image is begun: one that cannot be loaded ends
// the run with one line and status 1, and no worker meets it.
TEST(ExportFailure, ADicomDictionaryThatCannotBeLoadedEndsTheRunBeforeAnyImage) {
  TestFolder scratch("yomitas-export");
  const fs::path samples = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  const Outcome run =
      exportRun("--format dicom --out " + (scratch / "out").string() + " " + samples.string(),
                "DCMDICTPATH=" + (scratch / "absent.dic").string() + " ");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("yomitas-export: DCMTK's data dictionary could not be loaded"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find(samples.string()), std::string::npos) << "no image begun";
  EXPECT_TRUE(!fs::exists(scratch / "out") || fs::is_empty(scratch / "out"));
}

// The wait status of the shell's command run with standard output and error a pipe whose reader
// has already gone.
int runIntoAGonePipe(const std::string& command) {
  int fds[2];
  if (::pipe(fds) != 0) {
    return -1;
  }
  ::close(fds[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDOUT_FILENO);
    ::dup2(fds[1], STDERR_FILENO);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

// Standard error gone: no message reaches it, the work is done all the same, and the status says
// that something was not said. The first case's only message is the helper's warning after the
// batch, the second's the line for each file that cannot be read and the summary line.
TEST(ExportFailure, StandardErrorWithoutAReaderLosesTheMessagesNotTheWork) {
  TestFolder scratch("yomitas-export");
  const fs::path samples = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  fs::create_directories(scratch / "many");
  for (int k = 0; k < 40; ++k) {
    std::ofstream(scratch / "many" / ("BAD" + std::to_string(k) + ".IMG")) << "x";
  }
  fs::copy_file(samples / "CT01.IMG", scratch / "many" / "CT01.IMG");
  struct Case {
    const char* name;
    std::string arguments;
    int status;
  };
  const Case cases[] = {
      {"a warning after the batch",
       "--format nifti --width 0 --out OUT " + (samples / "CT01.IMG").string(), 1},
      {"a message for each bad file", "--format png --out OUT " + (scratch / "many").string(), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path out = scratch / c.name;
    std::string arguments = c.arguments;
    arguments.replace(arguments.find("OUT"), 3, "'" + out.string() + "'");
    const int status = runIntoAGonePipe(std::string(YOMITAS_EXECUTABLE) + " export " + arguments);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 1) << "the one good image written";
  }
}

// yomitas export ARGUMENTS as nobody with a process limit of 1 (which root would not be held to),
// so that no thread beyond the process's own is to be had; with a SIGTERM pending from its start
// when pending is set. The wait status and what it wrote on standard error.
struct LimitedRun {
  int status = -1;
  std::string said;
};

LimitedRun runWithoutThreads(const std::vector<std::string>& arguments, bool pending) {
  int fds[2];
  if (::pipe(fds) != 0) {
    return {};
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(fds[1], STDERR_FILENO);
    const rlimit one{1, 1};
    if ((::geteuid() == 0 &&
         (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) ||
        ::setrlimit(RLIMIT_NPROC, &one) != 0) {
      ::_exit(3);
    }
    // LeakSanitizer checks at the end from a thread of its own, which there is none of here.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    ::setenv("ASAN_OPTIONS",
             (std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0").c_str(), 1);
    if (pending) {
      sigset_t term;
      sigemptyset(&term);
      sigaddset(&term, SIGTERM);
      ::sigprocmask(SIG_BLOCK, &term, nullptr);
      ::raise(SIGTERM);  // kept pending, and blocked, through exec
    }
    std::vector<char*> argv = {const_cast<char*>(YOMITAS_EXECUTABLE)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(YOMITAS_EXECUTABLE, argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  LimitedRun run;
  char buffer[4096];
  for (ssize_t n = 0; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    run.said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  ::waitpid(child, &run.status, 0);
  return run;
}

// A folder nobody may write into.
fs::path openFolder(const TestFolder& scratch) {
  const fs::path out = scratch / "out";
  fs::create_directories(out);
  fs::permissions(scratch.path(), fs::perms::all);
  fs::permissions(out, fs::perms::all);
  return out;
}

// No thread to be had: a DICOM export, whose study digests and images both ask for threads, does
// every image on the one thread there is, says so once and ends with status 0.
TEST(ExportFailure, NoThreadsToBeHadIsNoFailure) {
  TestFolder scratch("yomitas-export");
  const fs::path out = openFolder(scratch);
  const fs::path samples = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  const LimitedRun run = runWithoutThreads(
      {"export", "--format", "dicom", "--jobs", "8", "--out", out.string(), samples.string()},
      false);
  ASSERT_TRUE(WIFEXITED(run.status)) << run.said;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << run.said;
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 5) << run.said;
  const std::string note = "yomitas export: --jobs 8: the system gave 1 of 5 threads";
  EXPECT_NE(run.said.find(note), std::string::npos) << run.said;
  EXPECT_EQ(run.said.find(note), run.said.rfind(note)) << run.said;
}

// Without a thread to watch for signals the batch still takes them, between images: a SIGTERM
// there from the start stops it before its first image, and it ends by that signal.
TEST(ExportFailure, WithoutAThreadToWatchASignalStillStopsTheBatch) {
  TestFolder scratch("yomitas-export");
  const fs::path out = openFolder(scratch);
  const fs::path samples = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
  const LimitedRun run = runWithoutThreads(
      {"export", "--format", "png", "--out", out.string(), samples.string()}, true);
  ASSERT_TRUE(WIFSIGNALED(run.status)) << run.said;
  EXPECT_EQ(WTERMSIG(run.status), SIGTERM);
  EXPECT_NE(run.said.find("yomitas export: stopped by SIGTERM"), std::string::npos) << run.said;
  EXPECT_EQ(std::distance(fs::directory_iterator(out), {}), 0) << run.said;
}

}  // namespace
}  // namespace yomitas::exporting
