// The DICOMDIR over files the DICOM writer made: dciodvfy finds no error in it, DCMTK's dcmmkdir
// updating it from the same files finds nothing to change, the same files give the same bytes,
// and a file the directory cannot list is refused with DCMTK's reason.
#include "host/export/formats/dicomdir_writer.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/export_error.h"
#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using testing::cornerImage;
using testing::ScratchFolder;
using testing::sourceOf;

// The study's and series' keys a directory record needs, which the files are given here: the
// test is of the directory, whatever the writer puts there.
struct RecordKeys {
  const char* study_date = "20270102";
  const char* study_time = "120000";
  const char* study_id = "1";
  const char* series_number = "1";
  const char* first_study_id = nullptr;  // the first file's own, unlike the others', when given
};

void setKeys(const fs::path& path, const RecordKeys& keys) {
  DcmFileFormat file;
  ASSERT_TRUE(file.loadFile(path.c_str()).good()) << path;
  DcmDataset& dataset = *file.getDataset();
  ASSERT_TRUE(dataset.putAndInsertString(DCM_StudyDate, keys.study_date).good());
  ASSERT_TRUE(dataset.putAndInsertString(DCM_StudyTime, keys.study_time).good());
  ASSERT_TRUE(dataset.putAndInsertString(DCM_StudyID, keys.study_id).good());
  ASSERT_TRUE(dataset.putAndInsertString(DCM_SeriesNumber, keys.series_number).good());
  ASSERT_TRUE(file.saveFile(path.c_str(), EXS_LittleEndianExplicit).good()) << path;
}

// Three images in two series of one study, under file IDs S0001/I0001, S0001/I0002, S0002/I0001.
class FileSet {
 public:
  explicit FileSet(const fs::path& root, const RecordKeys& keys = {}) : root_(root) {
    for (int k = 0; k < 3; ++k) {
      const int series = k < 2 ? 1 : 2;
      const int instance = k < 2 ? k + 1 : 1;
      samples_.push_back(cornerImage(k));
      const std::string folder = "scans" + std::to_string(series);
      SourceImage image = sourceOf(samples_.back(), folder + "/F" + std::to_string(k) + ".IMG");
      image.folder = folder;
      const ExportSettings settings;
      DicomPlace place;
      place.record.patient_id = "0042";
      place.record.patient_name = "YAMADA^TARO";
      place.study_uid = "2.25.10";
      place.series_uid = "2.25." + std::to_string(20 + series);
      place.instance_number = instance;
      Warnings warnings;
      const std::string id = "S000" + std::to_string(series) + "/I000" + std::to_string(instance);
      fs::create_directories((root_ / id).parent_path());
      testing::writeOutput(root_ / id, encodeDicomImage(image, settings, place, warnings));
      RecordKeys own = keys;
      const std::string number = std::to_string(series);
      own.series_number = number.c_str();
      if (k == 0 && keys.first_study_id != nullptr) {
        own.study_id = keys.first_study_id;
      }
      setKeys(root_ / id, own);
      ids_.push_back(id);
    }
  }

  const std::vector<std::string>& ids() const { return ids_; }

 private:
  fs::path root_;
  std::vector<viewer::CountImage> samples_;
  std::vector<std::string> ids_;
};

std::vector<uint8_t> dicomdirOf(const fs::path& root, const std::vector<std::string>& ids) {
  Warnings warnings;
  auto bytes = encodeDicomDir(root, ids, warnings);
  EXPECT_EQ(warnings, Warnings{});
  return bytes;
}

TEST(DicomDir, PassesDciodvfyAndDcmmkdirFindsNothingToUpdate) {
  ScratchFolder folder;
  const FileSet files(folder.path());
  testing::writeOutput(folder / "DICOMDIR", dicomdirOf(folder.path(), files.ids()));

  const auto verified =
      testing::runCommand(std::string(YOMITAS_DCIODVFY) + " " + (folder / "DICOMDIR").string());
  EXPECT_EQ(verified.output.find("Error"), std::string::npos) << verified.output;
  // DCMTK updating it from the same files, aborting at a record that disagrees with its file,
  // leaves it as it was, byte for byte.
  const std::vector<uint8_t> made = testing::fileBytes(folder / "DICOMDIR");
  const auto updated =
      testing::runCommand("cd " + folder.path().string() + " && " + YOMITAS_DCMMKDIR +
                          " -Pgp +U -nb -a +D DICOMDIR S0001/I0001 S0001/I0002 S0002/I0001");
  EXPECT_EQ(updated.status, 0) << updated.output;
  EXPECT_EQ(testing::fileBytes(folder / "DICOMDIR") == made, true) << updated.output;
}

TEST(DicomDir, TheSameFilesGiveTheSameBytes) {
  ScratchFolder folder;
  const FileSet files(folder.path());
  EXPECT_EQ(dicomdirOf(folder.path(), files.ids()) == dicomdirOf(folder.path(), files.ids()), true);
}

struct RefusalCase {
  const char* name;
  RecordKeys keys;
  std::vector<std::string> ids;  // empty: the file-set's own
  const char* reason;            // a part of the message
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) {
  return out << c.name;
}

class DicomDirRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DicomDirRefusal, IsAnExportErrorWithDcmtksReason) {
  const RefusalCase& c = GetParam();
  ScratchFolder folder;
  const FileSet files(folder.path(), c.keys);
  Warnings warnings;
  try {
    encodeDicomDir(folder.path(), c.ids.empty() ? files.ids() : c.ids, warnings);
    ADD_FAILURE() << "no error";
  } catch (const ExportError& error) {
    EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
  }
  EXPECT_EQ(fs::exists(folder / "DICOMDIR"), false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DicomDirRefusal,
    ::testing::Values(
        RefusalCase{"empty_study_date", {.study_date = ""}, {}, "StudyDate"},
        RefusalCase{"empty_study_id", {.study_id = ""}, {}, "StudyID"},
        RefusalCase{"files_of_one_study_disagree", {.first_study_id = "2"}, {}, "inconsistent"},
        RefusalCase{"file_id_in_lower_case", {}, {"s0001/i0001"}, "s0001/i0001"},
        RefusalCase{"file_not_there", {}, {"S0009/I0001"}, "S0009/I0001"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace yomitas::exporting
