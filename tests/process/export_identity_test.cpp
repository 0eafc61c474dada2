// What an image archive keys on, through the whole command: every DICOM object's UIDs change
// with anything its file says and with nothing of where the tree lies; the images and the stack
// of a folder are different series, and two folders exported alone share no UID; the attributes
// an archive sorts by are filled (dciodvfy warns of none missing, dcmmkdir takes every file); the
// manifest of patients gives each folder its patient and study, and one that cannot be trusted is
// refused, with its file, line and column, before anything is written.
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/export_command.h"
#include "support/export_rig.h"
#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::Outcome;
using yomitas::testing::TestFolder;

constexpr std::size_t kImage = 65536;

// The command under a fixed time zone, so that the dates made from file times are known.
Outcome exportRun(const std::string& arguments) {
  return testing::exportRun(arguments, "TZ=UTC0 ");
}

// An image of one repeated byte, modified at the given second since the epoch.
void writeImage(const fs::path& path, char fill, int64_t modified = 1700000000) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(kImage, fill);
  const timespec times[2] = {{modified, 0}, {modified, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

using Attributes = std::map<std::string, std::string>;

Attributes attributesOf(const fs::path& path) {
  DcmFileFormat file;
  Attributes found;
  if (file.loadFile(path.c_str()).bad()) {
    return found;
  }
  const std::pair<const char*, DcmTagKey> wanted[] = {
      {"SOPInstanceUID", DCM_SOPInstanceUID},
      {"SeriesInstanceUID", DCM_SeriesInstanceUID},
      {"StudyInstanceUID", DCM_StudyInstanceUID},
      {"PatientID", DCM_PatientID},
      {"PatientName", DCM_PatientName},
      {"PatientBirthDate", DCM_PatientBirthDate},
      {"PatientSex", DCM_PatientSex},
      {"StudyDate", DCM_StudyDate},
      {"StudyTime", DCM_StudyTime},
      {"StudyID", DCM_StudyID},
      {"AccessionNumber", DCM_AccessionNumber},
      {"StudyDescription", DCM_StudyDescription},
      {"ReferringPhysicianName", DCM_ReferringPhysicianName},
      {"SeriesNumber", DCM_SeriesNumber},
      {"SeriesDescription", DCM_SeriesDescription},
      {"InstanceNumber", DCM_InstanceNumber}};
  for (const auto& [keyword, tag] : wanted) {
    OFString value;
    file.getDataset()->findAndGetOFStringArray(tag, value);
    found[keyword] = value.c_str();
  }
  return found;
}

// Every .dcm below out, by its path below out.
std::map<std::string, Attributes> exported(const fs::path& out) {
  std::map<std::string, Attributes> files;
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (entry.path().extension() == ".dcm") {
      files[entry.path().lexically_relative(out).string()] = attributesOf(entry.path());
    }
  }
  return files;
}

std::set<std::string> uidsOf(const std::map<std::string, Attributes>& files) {
  std::set<std::string> uids;
  for (const auto& [name, attributes] : files) {
    for (const char* uid : {"SOPInstanceUID", "SeriesInstanceUID", "StudyInstanceUID"}) {
      uids.insert(attributes.at(uid));
    }
  }
  return uids;
}

// A folder of three images and a subfolder holding a copy of one of them.
fs::path makeTree(const fs::path& top) {
  writeImage(top / "A.IMG", 1, 1700000300);
  writeImage(top / "B.IMG", 2, 1700000100);  // the oldest: the study's date and time
  writeImage(top / "C.IMG", 3, 1700000200);
  writeImage(top / "sub" / "A.IMG", 1, 1700000300);
  return top;
}

TEST(ExportIdentity, EveryAttributeThatChangesGivesEveryObjectNewUids) {
  TestFolder scratch("yomitas-identity");
  const fs::path tree = makeTree(scratch / "tree");
  const auto run = [&](const std::string& name, const std::string& options) {
    const Outcome outcome = exportRun("--format dicom --recursive " + options + " --out " +
                                      (scratch / name).string() + " " + tree.string());
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    return exported(scratch / name);
  };
  const auto base = run("base", "");
  ASSERT_EQ(base.size(), 4U);
  EXPECT_EQ(run("again", ""), base) << "the same export gives the same objects";
  const std::map<std::string, std::string> changes = {
      {"patient", "--patient-id 0042 --patient-name YAMADA^TARO"},
      {"window", "--level 100 --width 50"},
      {"modality", "--modality NM"},
      {"spacing", "--pixel-spacing 2"},
      {"study_uid", "--study-uid 1.2.826.0.1.3680043.2.1143"},
  };
  for (const auto& [name, options] : changes) {
    const auto changed = run(name, options);
    ASSERT_EQ(changed.size(), base.size()) << name;
    for (const auto& [file, attributes] : base) {
      for (const char* uid : {"SOPInstanceUID", "SeriesInstanceUID", "StudyInstanceUID"}) {
        EXPECT_NE(changed.at(file).at(uid), attributes.at(uid))
            << name << " " << file << " " << uid;
      }
    }
  }
}

// cp -a keeps the files' times, of which the dates are made; the host's path to the tree is no
// part of any UID. The copy of A.IMG in sub/ stays an instance of its own.
TEST(ExportIdentity, ATreeCopiedElsewhereKeepsEveryUid) {
  TestFolder scratch("yomitas-identity");
  const fs::path tree = makeTree(scratch / "tree");
  fs::create_directories(scratch / "elsewhere" / "deeper");
  ASSERT_EQ(testing::runCommand("cp -a " + tree.string() + " " +
                                (scratch / "elsewhere" / "deeper" / "copy").string())
                .status,
            0);
  for (const auto& [from, out] :
       {std::pair(tree, "one"), std::pair(scratch / "elsewhere" / "deeper" / "copy", "two")}) {
    const Outcome outcome = exportRun("--format dicom --recursive --out " +
                                      (scratch / out).string() + " " + from.string());
    ASSERT_EQ(outcome.status, 0) << outcome.output;
  }
  const auto one = exported(scratch / "one");
  EXPECT_EQ(exported(scratch / "two"), one);
  EXPECT_NE(one.at("A.dcm").at("SOPInstanceUID"), one.at("sub/A.dcm").at("SOPInstanceUID"));
  EXPECT_NE(one.at("A.dcm").at("SeriesInstanceUID"), one.at("sub/A.dcm").at("SeriesInstanceUID"));
  EXPECT_EQ(one.at("A.dcm").at("StudyInstanceUID"), one.at("sub/A.dcm").at("StudyInstanceUID"));
}

// The images of a folder one by one and as a stack; a file of it named alone; another folder
// whose files have the same names and times and other bytes: no two of these share any UID.
TEST(ExportIdentity, ObjectsOfDifferentExportsNeverShareAUid) {
  TestFolder scratch("yomitas-identity");
  const fs::path tree = makeTree(scratch / "tree");
  const fs::path other = scratch / "other";
  // The same names and times as tree's, so that only the bytes tell them apart.
  for (const auto& [name, modified] :
       {std::pair("A.IMG", 1700000300), std::pair("B.IMG", 1700000100),
        std::pair("C.IMG", 1700000200)}) {
    writeImage(other / name, 9, modified);
  }
  const std::vector<std::pair<std::string, std::string>> runs = {
      {"images", tree.string()},
      {"stack", "--stack " + tree.string()},
      {"file_alone", (tree / "C.IMG").string()},
      {"other", other.string()},
  };
  std::map<std::string, std::set<std::string>> uids;
  for (const auto& [name, arguments] : runs) {
    const Outcome outcome =
        exportRun("--format dicom --out " + (scratch / name).string() + " " + arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    uids[name] = uidsOf(exported(scratch / name));
  }
  for (const auto& [first, first_uids] : uids) {
    for (const auto& [second, second_uids] : uids) {
      if (first < second) {
        std::vector<std::string> shared;
        std::set_intersection(first_uids.begin(), first_uids.end(), second_uids.begin(),
                              second_uids.end(), std::back_inserter(shared));
        EXPECT_TRUE(shared.empty()) << first << " and " << second << " share " << shared.front();
      }
    }
  }
}

// By default: an unknown patient of the study's own, the study's oldest file time as its date
// and time, a Study ID, each folder's Series Number in the order the folders are met and a
// neutral Series Description, never the folder's name.
TEST(ExportIdentity, WhatAnArchiveSortsByIsFilled) {
  TestFolder scratch("yomitas-identity");
  const fs::path tree = makeTree(scratch / "YAMADA");
  const Outcome outcome = exportRun("--format dicom --recursive --out " +
                                    (scratch / "out").string() + " " + tree.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const auto files = exported(scratch / "out");
  const Attributes& first = files.at("A.dcm");
  EXPECT_TRUE(first.at("PatientID").starts_with("YOMITAS-")) << first.at("PatientID");
  EXPECT_EQ(first.at("StudyDate"), "20231114");  // 1700000100 is 2023-11-14 22:15:00 UTC
  EXPECT_EQ(first.at("StudyTime"), "221500");
  EXPECT_FALSE(first.at("StudyID").empty());
  for (const auto& [file, attributes] : files) {
    const std::string number = file.starts_with("sub/") ? "2" : "1";
    EXPECT_EQ(attributes.at("SeriesNumber"), number) << file;
    EXPECT_EQ(attributes.at("SeriesDescription"), "series " + number) << file;
    for (const char* same : {"PatientID", "StudyDate", "StudyTime", "StudyID"}) {
      EXPECT_EQ(attributes.at(same), first.at(same)) << file << " " << same;
    }
  }
  for (const auto& [file, attributes] : files) {
    const auto checked = testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " +
                                             (scratch / "out" / file).string());
    EXPECT_EQ(checked.output.find("Missing attribute"), std::string::npos) << checked.output;
  }
  // dcmmkdir takes file names as a DICOMDIR holds them: short, capitals, no extension.
  fs::create_directories(scratch / "dir");
  int n = 0;
  std::string names;
  for (const auto& [file, attributes] : files) {
    const std::string name = "F" + std::to_string(n++);
    fs::copy_file(scratch / "out" / file, scratch / "dir" / name);
    names += " " + name;
  }
  const auto made = testing::runCommand("cd " + (scratch / "dir").string() + " && " +
                                        std::string(YOMITAS_DCMMKDIR) + names);
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_TRUE(fs::exists(scratch / "dir" / "DICOMDIR")) << made.output;
}

TEST(ExportPatients, EachFolderTakesThePatientAndStudyOfItsRow) {
  TestFolder scratch("yomitas-identity");
  const fs::path archive = scratch / "archive";
  writeImage(archive / "P1" / "A.IMG", 1);
  writeImage(archive / "P1" / "later" / "A.IMG", 2);  // covered by P1's row
  writeImage(archive / "P2" / "A.IMG", 3);
  const fs::path manifest = scratch / "patients.csv";
  std::ofstream(manifest, std::ios::binary)
      << "\xEF\xBB\xBF"
         "folder,patient_id,patient_name,birth_date,sex,study_date,study_time,study_description,"
         "accession_number,referring_physician\r\n"
         "P1,0001,YAMADA^TARO,1950-01-02,M,20240301,09:30:00,\"bone, whole body\",ACC1,DR^A\r\n"
         "P2,0002,山田^花子,19600101,F,,,,,\r\n";
  const Outcome outcome =
      exportRun("--format dicom --recursive --patients " + manifest.string() + " --out " +
                (scratch / "out").string() + " " + archive.string());
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const auto files = exported(scratch / "out");
  const Attributes& p1 = files.at("P1/A.dcm");
  const Attributes& later = files.at("P1/later/A.dcm");
  const Attributes& p2 = files.at("P2/A.dcm");
  EXPECT_EQ(p1.at("PatientID"), "0001");
  EXPECT_EQ(p1.at("PatientName"), "YAMADA^TARO");
  EXPECT_EQ(p1.at("PatientBirthDate"), "19500102");
  EXPECT_EQ(p1.at("PatientSex"), "M");
  EXPECT_EQ(p1.at("StudyDate"), "20240301");
  EXPECT_EQ(p1.at("StudyTime"), "093000");
  EXPECT_EQ(p1.at("StudyDescription"), "bone, whole body");
  EXPECT_EQ(p1.at("AccessionNumber"), "ACC1");
  EXPECT_EQ(p1.at("StudyID"), "ACC1");
  EXPECT_EQ(p1.at("ReferringPhysicianName"), "DR^A");
  EXPECT_EQ(later.at("StudyInstanceUID"), p1.at("StudyInstanceUID"));
  EXPECT_EQ(later.at("SeriesNumber"), "2");
  EXPECT_NE(later.at("SeriesInstanceUID"), p1.at("SeriesInstanceUID"));
  EXPECT_EQ(p2.at("PatientName"), "山田^花子");
  EXPECT_EQ(p2.at("PatientSex"), "F");
  EXPECT_EQ(p2.at("StudyDate"), "20231114") << "no date in the row: the file's";
  EXPECT_EQ(p2.at("SeriesNumber"), "1");
  EXPECT_NE(p2.at("StudyInstanceUID"), p1.at("StudyInstanceUID"));
  // One patient exported alone, below the archive as root, is the same objects.
  const Outcome alone = exportRun("--format dicom --recursive --root " + archive.string() +
                                  " --patients " + manifest.string() + " --out " +
                                  (scratch / "alone").string() + " " + (archive / "P1").string());
  ASSERT_EQ(alone.status, 0) << alone.output;
  EXPECT_EQ(exported(scratch / "alone").at("A.dcm"), p1);
}

struct RefusalCase {
  const char* name;
  std::string manifest;  // the file's text; empty: no --patients
  std::string options;   // ARCHIVE stands for the folder of patients' folders
  std::string message;   // what the error says, after "yomitas export: "; FILE for the manifest
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
  return out << c.name;
}

class ExportPatientsRefused : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ExportPatientsRefused, WithItsFileLineAndColumnBeforeAnythingIsWritten) {
  const RefusalCase& c = GetParam();
  TestFolder scratch("yomitas-identity");
  const fs::path archive = scratch / "archive";
  writeImage(archive / "P1" / "A.IMG", 1);
  writeImage(archive / "P2" / "A.IMG", 2);
  const fs::path manifest = scratch / "m.csv";
  std::ofstream(manifest, std::ios::binary) << c.manifest;
  const fs::path out = scratch / "out";
  std::string options = c.options;
  if (const std::size_t at = options.find("ARCHIVE"); at != std::string::npos) {
    options.replace(at, 7, archive.string());
  }
  const Outcome outcome =
      exportRun("--format dicom --recursive " +
                (c.manifest.empty() ? "" : "--patients " + manifest.string() + " ") + options +
                " --out " + out.string() + " " + archive.string());
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  std::string expected = c.message;
  if (const std::size_t at = expected.find("FILE"); at != std::string::npos) {
    expected.replace(at, 4, manifest.string());
  }
  EXPECT_NE(outcome.output.find("yomitas export: " + expected), std::string::npos)
      << outcome.output;
  EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << "nothing written";
}

const std::string kHeader = "folder,patient_id,birth_date,sex,study_date\n";

INSTANTIATE_TEST_SUITE_P(
    Manifest, ExportPatientsRefused,
    ::testing::Values(
        RefusalCase{"unknown_column", "folder,patient_id,colour\nP1,1,red\nP2,2,blue\n", "",
                    "--patients FILE: line 1: column 3 (colour): an unknown column"},
        RefusalCase{"no_folder_column", "patient_id\n1\n", "",
                    "--patients FILE: line 1: the header names no folder column"},
        RefusalCase{"folder_without_row", kHeader + "P1,1,,,\n", "",
                    "--patients FILE: no row covers the folder P2"},
        RefusalCase{"two_rows_for_a_folder", kHeader + "P1,1,,,\nP2,2,,,\n\"P1/\",3,,,\n", "",
                    "--patients FILE: line 4: column 1 (folder): folder P1 has a row already, "
                    "on line 2"},
        RefusalCase{"bad_birth_date", kHeader + "P1,1,1950-02-30,,\nP2,2,,,\n", "",
                    "--patients FILE: line 2: column 3 (birth_date): expected a date"},
        RefusalCase{"bad_study_date", kHeader + "P1,1,,,2024/03/01\nP2,2,,,\n", "",
                    "--patients FILE: line 2: column 5 (study_date): expected a date"},
        RefusalCase{"bad_sex", kHeader + "P1,1,,m,\nP2,2,,,\n", "",
                    "--patients FILE: line 2: column 4 (sex): expected M, F, O or nothing"},
        // A row is named by the line it starts on, a quoted field running on to the next.
        RefusalCase{"line_break_in_a_quoted_field", "folder,patient_id\nP2,2\nP1,\"a\nb\"\n", "",
                    "--patients FILE: line 3: column 2 (patient_id): a '\\' or a control "
                    "character"},
        RefusalCase{"backslash", "folder,patient_id\nP2,2\nP1,\"a\\b\"\n", "",
                    "--patients FILE: line 3: column 2 (patient_id): a '\\'"},
        RefusalCase{"short_row", kHeader + "P1,1\nP2,2,,,\n", "",
                    "--patients FILE: line 2: a row of 2 fields where the header has 5"},
        RefusalCase{"not_utf8", "folder,patient_id\nP1,\xff\nP2,2\n", "",
                    "--patients FILE: line 2: column 2 (patient_id): not UTF-8"},
        RefusalCase{"quote_in_unquoted_field", "folder,patient_id\nP1,a\"b\nP2,2\n", "",
                    "--patients FILE: line 2: at byte 5: not CSV"},
        RefusalCase{"folder_above_the_root", kHeader + "../P1,1,,,\n", "",
                    "--patients FILE: line 2: column 1 (folder): expected a folder below the root"},
        RefusalCase{"with_patient_id", kHeader + "P1,1,,,\nP2,2,,,\n", "--patient-id 7",
                    "--patient-id names one study's patient or UID"},
        RefusalCase{"study_uid_for_two_studies", "", "--study-uid 1.2.3 ARCHIVE/P1",
                    "--study-uid names one study, and the run has 2"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace yomitas::exporting
