// yomitas export --stack as a whole process: folders whose images have the same names each get a
// stack of all of theirs; folders of the same name are told apart by their paths; a stack that
// cannot be written whole is refused with every image of it reported; a NIfTI or TIFF stack has
// its frame map beside it; the summary numbers each image's frame; a stack of one frame and one
// of 5,100 are valid for dciodvfy.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/export_command.h"
#include "support/export_rig.h"
#include "support/read_file.h"
#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::Outcome;
using yomitas::testing::TestFolder;

constexpr std::size_t kImage = 65536;

Outcome exportIn(const fs::path& folder, const std::string& arguments) {
  return testing::exportRun(arguments, "cd '" + folder.string() + "' && ");
}

// An image whose every sample is its mark, so that each frame shows where it came from.
void writeImage(const fs::path& path, uint8_t mark, std::size_t size = kImage) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(size, static_cast<char>(mark));
}

// A stack's frames, by the first sample of each: DICOM's frames, or TIFF's pages.
std::vector<int> dicomMarks(const fs::path& path) {
  DcmFileFormat file;
  if (file.loadFile(path.c_str()).bad()) {
    return {};
  }
  const Uint8* pixels = nullptr;
  unsigned long count = 0;
  std::vector<int> marks;
  if (file.getDataset()->findAndGetUint8Array(DCM_PixelData, pixels, &count).good()) {
    for (unsigned long at = 0; at < count; at += kImage) {
      marks.push_back(pixels[at]);
    }
  }
  return marks;
}

std::vector<int> tiffMarks(const fs::path& path) {
  std::vector<int> marks;
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), TIFFClose);
  if (!tiff) {
    return marks;
  }
  std::vector<uint8_t> row(256);
  do {
    TIFFReadScanline(tiff.get(), row.data(), 0);
    marks.push_back(row[0]);
  } while (TIFFReadDirectory(tiff.get()) == 1);
  return marks;
}

// Every stack file under out, by its path below out, with its frames' marks.
std::map<std::string, std::vector<int>> dicomStacks(const fs::path& out) {
  std::map<std::string, std::vector<int>> stacks;
  if (!fs::exists(out)) {
    return stacks;
  }
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.path().extension() == ".dcm") {
      stacks[entry.path().lexically_relative(out).string()] = dicomMarks(entry.path());
    }
  }
  return stacks;
}

// Folders of the same frame names each keep all of theirs; folders of the same name take their
// paths' last folder names until they differ; paths relative to the folder the command runs in.
TEST(StackNames, EachFolderKeepsAllItsImagesUnderANameOfItsOwn) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, uint8_t>> images;  // path in the folder, mark
    std::string inputs;
    std::map<std::string, std::vector<int>> stacks;
  };
  const Case cases[] = {
      {"the same frame names",
       {{"in4/p1/IMG001.IMG", 1},
        {"in4/p1/IMG002.IMG", 2},
        {"in4/p2/IMG001.IMG", 3},
        {"in4/p2/IMG002.IMG", 4}},
       "in4/p1 in4/p2",
       {{"p1.dcm", {1, 2}}, {"p2.dcm", {3, 4}}}},
      {"one name shared with another folder",
       {{"in3/x/HEART3.IMG", 1},
        {"in/hidden/A.IMG", 2},
        {"in/hidden/B.IMG", 3},
        {"in/hidden/C.IMG", 4},
        {"in/hidden/HEART3.IMG", 5}},
       "in3/x in/hidden",
       {{"x.dcm", {1}}, {"hidden.dcm", {2, 3, 4, 5}}}},
      {"folders of the same name",
       {{"a/p1/IMG001.IMG", 1}, {"b/p1/IMG001.IMG", 2}, {"b/p1/IMG002.IMG", 3}},
       "a/p1 b/p1",
       {{"a/p1.dcm", {1}}, {"b/p1.dcm", {2, 3}}}},
      {"subfolders of the same name",
       {{"t1/s/A.IMG", 1}, {"t2/s/A.IMG", 2}, {"t2/B.IMG", 3}},
       "--recursive t1 t2",
       {{"t1/s.dcm", {1}}, {"t2/s.dcm", {2}}, {"t2.dcm", {3}}}},
      {"a file named and its folder",
       {{"p1/A.IMG", 1}, {"p1/B.IMG", 2}},
       "p1/A.IMG p1 ./p1/B.IMG",
       {{"p1.dcm", {1, 2}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFolder scratch("yomitas-stack");
    for (const auto& [path, mark] : c.images) {
      writeImage(scratch / path, mark);
    }
    const Outcome run = exportIn(scratch.path(), "--format dicom --stack --out out " + c.inputs);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(dicomStacks(scratch / "out"), c.stacks) << run.output;
  }
}

// A stack that cannot be written whole is not written: each of its images is reported with the
// reason, and the folder's other stacks are still written.
TEST(StackRefusal, AStackThatCannotBeWholeIsRefusedWithEachImageReported) {
  TestFolder scratch("yomitas-stack");
  writeImage(scratch / "p1/IMG001.IMG", 1);
  writeImage(scratch / "p1/SHORT.IMG", 2, 1000);
  writeImage(scratch / "p2/IMG001.IMG", 3);
  fs::create_directories(scratch / "p2/DIR.IMG");  // a folder named like an image is none of them
  writeImage(scratch / "p2/IMG002.IMG", 4);
  const Outcome run =
      exportIn(scratch.path(), "--format dicom --stack --summary s.csv --out out p1 p2");
  EXPECT_EQ(run.status, 4) << run.output;
  EXPECT_EQ(dicomStacks(scratch / "out"),
            (std::map<std::string, std::vector<int>>{{"p2.dcm", {3, 4}}}));
  const std::string refused =
      "p1/IMG001.IMG: its folder's stack out/p1.dcm was not written: "
      "its image p1/SHORT.IMG cannot be exported\n";
  EXPECT_NE(run.output.find(refused), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("p1/SHORT.IMG: is short"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("exported 2 of 5"), std::string::npos) << run.output;
  // The summary numbers the frames of the stack written.
  const std::string table = testing::readFile(scratch / "s.csv");
  EXPECT_NE(table.find(",out/p2.dcm,,1\r\n"), std::string::npos) << table;
  EXPECT_NE(table.find(",out/p2.dcm,,2\r\n"), std::string::npos) << table;
}

// Beside a NIfTI or TIFF stack its frame map: each frame's number and DOS name in the chooser's
// order, and with --source-paths its source below the folder named.
TEST(StackFrameMap, NamesEachFramesSourceBesideTheStack) {
  for (const std::string format : {"nifti", "tiff"}) {
    for (const bool sources : {false, true}) {
      SCOPED_TRACE(format + (sources ? " --source-paths" : ""));
      TestFolder scratch("yomitas-stack");
      writeImage(scratch / "top/p1/b.img", 2);
      writeImage(scratch / "top/p1/A.IMG", 1);
      writeImage(scratch / "top/p1/a,b.IMG", 3);
      const Outcome run =
          exportIn(scratch.path(), "--format " + format + " --stack --recursive" +
                                       (sources ? " --source-paths" : "") + " --out out top");
      EXPECT_EQ(run.status, 0) << run.output;
      const std::string stack = format == "nifti" ? "out/p1.nii.gz" : "out/p1.tif";
      EXPECT_TRUE(fs::exists(scratch / stack)) << run.output;
      EXPECT_EQ(testing::readFile(scratch / (stack + ".frames.csv")),
                sources
                    ? "frame,dos_name,source\r\n1,A.IMG,p1/A.IMG\r\n2,A_B~1.IMG,\"p1/a,b.IMG\"\r\n"
                      "3,B.IMG,p1/b.img\r\n"
                    : "frame,dos_name\r\n1,A.IMG\r\n2,A_B~1.IMG\r\n3,B.IMG\r\n");
      if (format == "tiff") {
        EXPECT_EQ(tiffMarks(scratch / stack), (std::vector<int>{1, 3, 2}));
      }
    }
  }
}

// A stack of one image and one of 5,100 (hard links to one image, so that the test's folder stays
// small) pass dciodvfy: the first with no Frame Increment Pointer, the second's frames numbered
// rather than named, as 5,100 names do not fit Frame Label Vector.
TEST(StackValidity, OneFrameAndThousandsPassDciodvfy) {
  for (const std::size_t count : {std::size_t{1}, std::size_t{5100}}) {
    SCOPED_TRACE(count);
    TestFolder scratch("yomitas-stack");
    writeImage(scratch / "scans/IMG00001.IMG", 7);
    for (std::size_t k = 2; k <= count; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "IMG%05zu.IMG", k);
      fs::create_hard_link(scratch / "scans/IMG00001.IMG", scratch / "scans" / name);
    }
    const Outcome run = exportIn(scratch.path(), "--format dicom --stack --jobs 8 --out out scans");
    EXPECT_EQ(run.status, 0) << run.output;
    const fs::path stack = scratch / "out/scans.dcm";
    EXPECT_EQ(dicomMarks(stack), std::vector<int>(count, 7));
    const auto check = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + stack.string());
    EXPECT_EQ(check.output.find("Error"), std::string::npos) << check.output;
    EXPECT_EQ(check.output.find("Frame"), std::string::npos) << check.output;
  }
}

// The most memory a command's process held (its peak resident set, in KB), and its status.
std::pair<long, int> peakMemory(const std::string& command) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
    return {-1, -1};
  }
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// A stack's frames are read again from their files as it is written, and the file is written as
// it is made: 2,000 frames (125 MB of counts, which a stack held in memory took two to four
// times over) are written in far less than the frames' own size, in each format.
TEST(StackMemory, ThousandsOfFramesAreWrittenInTheMemoryOfAFew) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' own memory is most of a process's";
#endif
  constexpr std::size_t kFrames = 2000;
  constexpr long kMostKb = 120 * 1024;
  TestFolder scratch("yomitas-stack");
  writeImage(scratch / "scans/IMG00001.IMG", 7);
  for (std::size_t k = 2; k <= kFrames; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG%05zu.IMG", k);
    fs::create_hard_link(scratch / "scans/IMG00001.IMG", scratch / "scans" / name);
  }
  for (const std::string format : {"dicom", "nifti", "tiff"}) {
    SCOPED_TRACE(format);
    const auto [peak_kb, status] = peakMemory(
        "cd '" + scratch.path().string() + "' && exec " + std::string(YOMITAS_EXECUTABLE) +
        " export --format " + format + " --stack --out out-" + format + " scans >log 2>&1");
    EXPECT_EQ(status, 0) << testing::readFile(scratch / "log");
    EXPECT_GT(peak_kb, 0);
    EXPECT_LT(peak_kb, kMostKb);
  }
  EXPECT_EQ(dicomMarks(scratch / "out-dicom/scans.dcm"), std::vector<int>(kFrames, 7));
  EXPECT_EQ(tiffMarks(scratch / "out-tiff/scans.tif"), std::vector<int>(kFrames, 7));
}

}  // namespace
}  // namespace yomitas::exporting
