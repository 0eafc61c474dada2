// yomitas export --dicomdir as a whole process: the samples and a tree of two folders, each image
// or each folder's stack, become a DICOM file-set under file IDs of numbers alone, which the
// summary lists; dciodvfy finds no error in the DICOMDIR, DCMTK's dcmmkdir updating it from the
// same files finds nothing to change, and pydicom's FileSet finds every instance under its
// patient, study and series. The same DICOMDIR comes from DCMTK's whole dictionary. Usage errors
// write nothing.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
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

const fs::path kSamples = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";

// Two folders of the samples: A with two, B with three.
fs::path makeTree(const fs::path& root) {
  const std::map<std::string, std::vector<std::string>> folders = {
      {"A", {"CT01", "MR01"}}, {"B", {"ANKLE", "ECHO01", "ECHO06"}}};
  for (const auto& [folder, names] : folders) {
    fs::create_directories(root / folder);
    for (const std::string& name : names) {
      fs::copy_file(kSamples / (name + ".IMG"), root / folder / (name + ".IMG"));
    }
  }
  return root;
}

// Every file under out but the DICOMDIR, by its path below out.
std::set<std::string> filesUnder(const fs::path& out) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.is_regular_file() && entry.path() != out / "DICOMDIR") {
      files.insert(entry.path().lexically_relative(out).string());
    }
  }
  return files;
}

// The summary's output and file_id columns, by row (the last two fields; no path here needs
// quoting).
std::vector<std::pair<std::string, std::string>> summaryOutputs(const fs::path& summary) {
  std::istringstream table(testing::readFile(summary));
  std::string line;
  std::getline(table, line);
  EXPECT_EQ(line.ends_with(",output,file_id,frame\r"), true) << line;
  std::vector<std::pair<std::string, std::string>> rows;
  while (std::getline(table, line)) {
    line.pop_back();              // the CR
    line.erase(line.rfind(','));  // the frame, which the file ID does not depend on
    const std::size_t last = line.rfind(',');
    const std::size_t before = line.rfind(',', last - 1);
    rows.emplace_back(line.substr(before + 1, last - before - 1), line.substr(last + 1));
  }
  return rows;
}

// pydicom's reading: one line per instance the file-set holds, its path below the DICOMDIR's
// folder, the patient, study and series its records give, and whether the file it names holds
// that instance of that patient and series.
constexpr const char* kReadFileSet = R"(
import os, sys
from pydicom import dcmread
from pydicom.fileset import FileSet
path = sys.argv[1]
root = os.path.dirname(path)
for instance in FileSet(dcmread(path)):
    ds = instance.load()
    same = (ds.SOPInstanceUID == instance.ReferencedSOPInstanceUIDInFile and
            ds.PatientID == instance.PatientID and
            ds.StudyInstanceUID == instance.StudyInstanceUID and
            ds.SeriesInstanceUID == instance.SeriesInstanceUID)
    print(os.path.relpath(instance.path, root), instance.PatientID, instance.StudyInstanceUID,
          instance.SeriesInstanceUID, same)
)";

struct FileSetInstance {
  std::string study;
  std::string series;
};

std::map<std::string, FileSetInstance> readWithPydicom(const fs::path& scratch,
                                                       const fs::path& dicomdir) {
  std::ofstream(scratch / "read_file_set.py") << kReadFileSet;
  const auto run =
      testing::runCommand(std::string(YOMITAS_PYTHON) + " " +
                          (scratch / "read_file_set.py").string() + " " + dicomdir.string());
  EXPECT_EQ(run.status, 0) << run.output;
  std::map<std::string, FileSetInstance> instances;
  std::istringstream lines(run.output);
  std::string path;
  std::string patient;
  std::string same;
  FileSetInstance instance;
  while (lines >> path >> patient >> instance.study >> instance.series >> same) {
    EXPECT_EQ(patient, "0042") << path;
    EXPECT_EQ(same, "True") << path;
    instances[path] = instance;
  }
  return instances;
}

struct FileSetCase {
  const char* name;
  const char* options;
  bool tree;  // the two folders, else the samples
  std::vector<std::string> file_ids;
  std::size_t series;
};

std::ostream& operator<<(std::ostream& out, const FileSetCase& c) {
  return out << c.name;
}

class ExportFileSet : public ::testing::TestWithParam<FileSetCase> {};

TEST_P(ExportFileSet, IsListedByItsDicomdirAsDcmtkAndPydicomRead) {
  const FileSetCase& c = GetParam();
  TestFolder scratch("yomitas-dicomdir");
  const fs::path input = c.tree ? makeTree(scratch / "tree") : kSamples;
  const fs::path out = scratch / "out";
  const std::string arguments = std::string("--format dicom --dicomdir --patient-id 0042 ") +
                                c.options + " --summary " + (scratch / "s.csv").string() +
                                " --recursive " + input.string();
  const Outcome run = exportRun(arguments + " --out " + out.string());

  // Named by their file IDs, whatever the host folders and files are called.
  const std::set<std::string> expected(c.file_ids.begin(), c.file_ids.end());
  EXPECT_EQ(filesUnder(out), expected) << run.output;
  const std::regex file_id("S[0-9]{4,7}/I[0-9]{4,7}");
  for (const std::string& id : c.file_ids) {
    EXPECT_EQ(std::regex_match(id, file_id), true) << id;
  }
  std::set<std::string> listed;
  for (const auto& [output, id] : summaryOutputs(scratch / "s.csv")) {
    EXPECT_EQ(id.find('/'), std::string::npos)
        << id << ": the DICOMDIR's form, between backslashes";
    std::string as_path = id;
    std::replace(as_path.begin(), as_path.end(), '\\', '/');
    EXPECT_EQ(output, (out / as_path).string()) << id;
    listed.insert(as_path);
  }
  EXPECT_EQ(listed, expected);

  ASSERT_EQ(run.status, 0) << run.output;

  const auto verified =
      testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + (out / "DICOMDIR").string());
  EXPECT_EQ(verified.output.find("Error"), std::string::npos) << verified.output;
  // DCMTK updating the DICOMDIR from the same files, aborting at a record that disagrees with
  // its file, leaves it as it was, byte for byte.
  const std::vector<uint8_t> made = testing::fileBytes(out / "DICOMDIR");
  std::string ids;
  for (const std::string& id : c.file_ids) {
    ids += " " + id;
  }
  const auto updated = testing::runCommand("cd " + out.string() + " && " + YOMITAS_DCMMKDIR +
                                           " -Pgp +U -nb -a +D DICOMDIR" + ids);
  EXPECT_EQ(updated.status, 0) << updated.output;
  EXPECT_EQ(testing::fileBytes(out / "DICOMDIR") == made, true) << updated.output;

  const auto instances = readWithPydicom(scratch.path(), out / "DICOMDIR");
  std::set<std::string> found;
  std::set<std::string> studies;
  std::set<std::string> series;
  for (const auto& [path, instance] : instances) {
    found.insert(path);
    studies.insert(instance.study);
    series.insert(instance.series);
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(studies.size(), 1u);
  EXPECT_EQ(series.size(), c.series);

  // DCMTK's whole dictionary writes the same DICOMDIR, byte for byte.
  const Outcome whole = exportRun(arguments + " --out " + (scratch / "whole").string(),
                                  std::string("DCMDICTPATH=") + YOMITAS_DCMTK_DICTIONARY + " ");
  ASSERT_EQ(whole.status, 0) << whole.output;
  EXPECT_EQ(testing::fileBytes(out / "DICOMDIR") == testing::fileBytes(scratch / "whole/DICOMDIR"),
            true);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportFileSet,
    ::testing::Values(
        FileSetCase{"samples",
                    "",
                    false,
                    {"S0001/I0001", "S0001/I0002", "S0001/I0003", "S0001/I0004", "S0001/I0005"},
                    1},
        FileSetCase{"two_folders",
                    "--patient-name 山田^太郎",
                    true,
                    {"S0001/I0001", "S0001/I0002", "S0002/I0001", "S0002/I0002", "S0002/I0003"},
                    2},
        FileSetCase{"two_folders_stacked", "--stack", true, {"S0001/I0001", "S0002/I0001"}, 2}),
    [](const auto& test) { return std::string(test.param.name); });

struct UsageCase {
  const char* name;
  const char* arguments;
  const char* said;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c) {
  return out << c.name;
}

class DicomdirUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(DicomdirUsage, IsRefusedBeforeAnythingIsWritten) {
  TestFolder scratch("yomitas-dicomdir");
  const fs::path out = scratch / "out";
  const Outcome run =
      exportRun(std::string(GetParam().arguments) + " --summary " + (scratch / "s.csv").string() +
                " --out " + out.string() + " " + kSamples.string());
  EXPECT_EQ(run.status, 2) << run.output;
  EXPECT_NE(run.output.find(GetParam().said), std::string::npos) << run.output;
  EXPECT_EQ(fs::exists(out), false);
  EXPECT_EQ(fs::exists(scratch / "s.csv"), false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DicomdirUsage,
    ::testing::Values(
        UsageCase{"no_patient_id", "--format dicom --dicomdir", "--dicomdir needs --patient-id"},
        UsageCase{"empty_patient_id", "--format dicom --dicomdir --patient-id ''",
                  "--dicomdir needs --patient-id"},
        UsageCase{"another_format", "--format nifti --dicomdir --patient-id 1", "not nifti"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(DicomdirHelp, SaysAFileSetNeedsAPatientId) {
  const Outcome run = exportRun("--help");
  EXPECT_EQ(run.status, 0);
  const std::size_t option = run.output.find("--dicomdir");
  ASSERT_NE(option, std::string::npos) << run.output;
  EXPECT_NE(run.output.find("needs --patient-id", option), std::string::npos) << run.output;
}

}  // namespace
}  // namespace yomitas::exporting
