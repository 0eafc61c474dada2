// What yomitas export puts in its files of the host and of the images' size, read back by the
// field's own tools (dcmdump, dciodvfy, pydicom, nibabel, PIL, Python's csv module): no host path,
// folder or file name unless --source-paths asks; valid UTF-8 (or ASCII, in TIFF) from a folder
// named in Shift-JIS; DICOM's values within their bytes; no pixel size unless one is given.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/export_command.h"
#include "support/export_rig.h"
#include "support/read_file.h"
#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::exportRun;
using yomitas::testing::Outcome;
using yomitas::testing::TestFolder;

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// A folder of two images: one of the samples under its own name, and a copy under other.
fs::path makeFolder(const fs::path& folder, const std::string& other) {
  fs::create_directories(folder);
  const fs::path sample = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA/CT01.IMG";
  fs::copy_file(sample, folder / "CT01.IMG");
  fs::copy_file(sample, folder / other);
  return folder;
}

std::vector<fs::path> filesUnder(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A file's bytes as a reader of the format sees them: a .nii.gz unpacked.
std::string readableBytes(const fs::path& file) {
  if (file.string().ends_with(".gz")) {
    return testing::runCommand("gzip -dc " + quoted(file)).output;
  }
  return testing::readFile(file);
}

// Prints, for each file named, what its format's own reader finds of its text and its size: one
// line per file ("NAME: ..."), and one per row of a summary.
constexpr const char* kReadBack = R"(
import csv, os, sys
sys.stdout.reconfigure(encoding='utf-8')
for path in sys.argv[1:]:
    # A name made of a Shift-JIS name is shown with its bytes escaped.
    name = os.path.basename(path).encode('utf-8', 'surrogateescape').decode('utf-8',
                                                                            'backslashreplace')
    if path.endswith('.dcm'):
        import pydicom
        d = pydicom.dcmread(path)
        print(f"{name}: comments={d.get('ImageComments')} spacing={d.get('PixelSpacing')}")
    elif path.endswith('.nii.gz'):
        import nibabel
        h = nibabel.load(path).header
        print(f"{name}: descrip={h['descrip'].item().decode()} units={h.get_xyzt_units()[0]} "
              f"pixdim={float(h['pixdim'][1])}")
    elif path.endswith('.tif'):
        from PIL import Image
        tags = Image.open(path).tag_v2
        print(f"{name}: description={tags.get(270)} document={tags.get(269)} "
              f"resolution={tags.get(282)}")
    elif path.endswith('.png'):
        from PIL import Image
        print(f"{name}: text={Image.open(path).text.get('Description')}")
    elif path.endswith('.csv'):
        with open(path, newline='', encoding='utf-8') as table:
            for row in csv.reader(table):
                print('row ' + ' | '.join(row))
)";

std::string readBack(const TestFolder& scratch, const std::vector<fs::path>& files) {
  const fs::path script = scratch / "read_back.py";
  std::ofstream(script) << kReadBack;
  std::string command = std::string(YOMITAS_PYTHON) + " " + quoted(script);
  for (const fs::path& file : files) {
    command += " " + quoted(file);
  }
  return testing::runCommand(command).output;
}

// What dcmdump +U8 and dciodvfy say of each DICOM file that is not all well.
std::string dicomComplaints(const std::vector<fs::path>& files) {
  std::string said;
  for (const fs::path& file : files) {
    if (file.extension() != ".dcm") {
      continue;
    }
    const auto dump = testing::runCommand(std::string(YOMITAS_DCMDUMP) + " +U8 " + quoted(file));
    for (const char* mark : {"W: ", "E: "}) {
      if (dump.output.find(mark) != std::string::npos) {
        said += file.string() + ": dcmdump: " + dump.output;
      }
    }
    const auto check = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + quoted(file));
    if (check.output.find("Error") != std::string::npos) {
      said += file.string() + ": dciodvfy: " + check.output;
    }
  }
  return said;
}

const char* const kFormats[] = {"dicom", "dicom --stack", "nifti", "nifti --stack",
                                "tiff",  "tiff --stack",  "png",   "csv"};

// By default no file holds the path of the images' folder, its name or the host name of a file
// (whose DOS name, YAMADA~1.IMG, is what the files name), a stack's frame map included; with
// --source-paths each names the path.
TEST(ExportPrivacy, NoHostPathInAnyFileUnlessSourcePathsAsks) {
  TestFolder scratch("yomitas-export");
  const fs::path folder = makeFolder(scratch / "patient-yamada", "yamada-hanako-scan.img");
  for (const char* format : kFormats) {
    for (const bool source_paths : {false, true}) {
      SCOPED_TRACE(std::string(format) + (source_paths ? " --source-paths" : ""));
      const fs::path out = scratch / "out";
      fs::remove_all(out);
      const Outcome run =
          exportRun(std::string("--format ") + format + (source_paths ? " --source-paths" : "") +
                    " --out " + quoted(out) + " " + quoted(folder));
      ASSERT_EQ(run.status, 0) << run.output;
      const bool describes = !std::string(format).starts_with("csv");
      for (const fs::path& file : filesUnder(out)) {
        const std::string bytes = readableBytes(file);
        if (!source_paths) {
          EXPECT_EQ(bytes.find("hanako"), std::string::npos) << file;
        }
        if (!source_paths) {
          EXPECT_EQ(bytes.find("patient-yamada"), std::string::npos) << file;
        }
        // A stack's frame map names each source below the folder named, not its whole path.
        const bool frame_map = file.string().ends_with(".frames.csv");
        EXPECT_EQ(bytes.find(scratch.path().string()) != std::string::npos,
                  source_paths && describes && !frame_map)
            << file;
      }
    }
  }
}

// A folder and a file named in Shift-JIS bytes, as copied from an old disk, and a file whose DOS
// name is Shift-JIS: every text is valid UTF-8 (dcmdump +U8 converts the DICOM files without a
// complaint, Python reads the summary and PIL the PNG text), the names read as Shift-JIS; TIFF's
// text is ASCII, the rest escaped.
TEST(ExportPrivacy, AFolderNamedInShiftJisGivesValidTextEverywhere) {
  TestFolder scratch("yomitas-export");
  const std::string yamada = "\x8E\x52\x93\x63";                                 // 山田
  const fs::path folder = makeFolder(scratch / yamada, "\x8C\x9F\x8D\xB8.IMG");  // 検査.IMG
  fs::copy_file(folder / "CT01.IMG", folder / "画像.IMG");  // its DOS name 画像.IMG in Shift-JIS
  std::vector<fs::path> files;
  for (const std::string format : {"dicom", "dicom --stack", "png", "tiff", "nifti --stack"}) {
    for (const std::string paths : {"", " --source-paths"}) {
      const fs::path out = scratch / ("out " + format + paths);
      const Outcome run =
          exportRun("--format " + format + paths + " --summary " + quoted(out / "summary.csv") +
                    " --out " + quoted(out) + " " + quoted(folder));
      ASSERT_EQ(run.status, 0) << format << paths << "\n" << run.output;
      const auto written = filesUnder(out);
      files.insert(files.end(), written.begin(), written.end());
    }
  }
  EXPECT_EQ(dicomComplaints(files), "");
  const std::string read = readBack(scratch, files);
  const std::string path_text = (scratch / "山田").string();
  const std::string lines[] = {
      "CT01.dcm: comments=CT01.IMG spacing=None",
      "CT01.dcm: comments=" + path_text + "/CT01.IMG spacing=None",
      ".dcm: comments=" + path_text + "/検査.IMG",
      ".dcm: comments=3 images, CT01.IMG to 画像.IMG",
      "画像.png: text=画像.IMG",
      "画像.tif: description=\\u753b\\u50cf.IMG document=\\u753b\\u50cf.IMG",
      "CT01.png: text=CT01.IMG",
      "CT01.png: text=" + path_text + "/CT01.IMG",
      ".png: text=" + path_text + "/検査.IMG",
      "CT01.tif: description=CT01.IMG document=CT01.IMG resolution=None",
      "\\u5c71\\u7530/\\u691c\\u67fb.IMG",
      "row " + path_text + "/検査.IMG | ",
  };
  for (const std::string& line : lines) {
    EXPECT_NE(read.find(line), std::string::npos) << line << "\n" << read;
  }
  EXPECT_EQ(read.find("Traceback"), std::string::npos) << read;
  EXPECT_EQ(read.find("\uFFFD"), std::string::npos) << read;
}

// A folder named in 30 kanji (90 bytes) and a --patient-name of 21 (63 bytes) give files that
// dciodvfy finds no value too long in; a --patient-name of 40 kanji (120 bytes) is a usage error
// naming the option and the limit.
TEST(ExportPrivacy, JapaneseNamesStayWithinDicomsLengthsInBytes) {
  TestFolder scratch("yomitas-export");
  std::string thirty;
  for (int k = 0; k < 30; ++k) {
    thirty += "検";
  }
  const fs::path folder = makeFolder(scratch / thirty, "B.IMG");
  for (const std::string stack : {"", " --stack"}) {
    const fs::path out = scratch / ("out" + stack);
    const Outcome run =
        exportRun("--format dicom" + stack + " --patient-name " + thirty.substr(0, 63) + " --out " +
                  quoted(out) + " " + quoted(folder));
    EXPECT_EQ(run.status, 0) << run.output;
    // The folder's name enters no attribute: nothing is cut.
    EXPECT_EQ(run.output.find("warning"), std::string::npos) << run.output;
    EXPECT_EQ(dicomComplaints(filesUnder(out)), "") << stack;
  }
  const std::string forty = thirty + thirty.substr(0, 30);
  const Outcome refused = exportRun("--format dicom --patient-name " + forty + " --out " +
                                    quoted(scratch / "refused") + " " + quoted(folder));
  EXPECT_EQ(refused.status, 2) << refused.output;
  EXPECT_NE(refused.output.find("--patient-name " + forty +
                                ": expected at most 64 bytes of UTF-8, not 120"),
            std::string::npos)
      << refused.output;
  EXPECT_FALSE(fs::exists(scratch / "refused"));
}

// Without --pixel-spacing no file claims a size: no Pixel Spacing, pixdim 1 in units unknown, no
// TIFF resolution; with it, each says it.
TEST(ExportPrivacy, NoPixelSizeIsClaimedUnlessGiven) {
  TestFolder scratch("yomitas-export");
  const fs::path folder = makeFolder(scratch / "in", "B.IMG");
  for (const std::string spacing : {"", " --pixel-spacing 0.3"}) {
    std::vector<fs::path> files;
    for (const std::string format : {"dicom", "nifti", "tiff"}) {
      const fs::path out = scratch / ("out " + format + spacing);
      const Outcome run = exportRun("--format " + format + spacing + " --out " + quoted(out) + " " +
                                    quoted(folder));
      ASSERT_EQ(run.status, 0) << run.output;
      files.push_back(filesUnder(out).front());
    }
    const std::string read = readBack(scratch, files);
    const std::vector<std::string> lines =
        spacing.empty()
            ? std::vector<std::string>{"B.dcm: comments=B.IMG spacing=None\n",
                                       "B.nii.gz: descrip=B.IMG units=unknown pixdim=1.0\n",
                                       "B.tif: description=B.IMG document=B.IMG resolution=None\n"}
            : std::vector<std::string>{
                  "B.dcm: comments=B.IMG spacing=[0.3, 0.3]\n",
                  "B.nii.gz: descrip=B.IMG units=mm pixdim=0.30000001192092896\n",
                  "B.tif: description=B.IMG document=B.IMG resolution=33.33333206176758\n"};
    for (const std::string& line : lines) {
      EXPECT_NE(read.find(line), std::string::npos) << line << read;
    }
  }
}

}  // namespace
}  // namespace yomitas::exporting
