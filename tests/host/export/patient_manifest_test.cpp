// The manifest of patients as read: dates and times in either form come back as DICOM writes
// them, RFC 4180's quoting and line ends, a byte-order mark; and the row that covers a folder is
// its own or its nearest folder's above. Its refusals are tested through the whole command
// (tests/process/export_identity_test.cpp).
#include "host/export/command/patient_manifest.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

std::vector<ManifestRow> readText(const std::string& text) {
  testing::TestFolder folder("yomitas-manifest");
  const auto path = folder / "patients.csv";
  std::ofstream(path, std::ios::binary) << text;
  return readPatientManifest(path);
}

TEST(PatientManifest, ValuesComeBackAsDicomWritesThem) {
  const auto rows = readText(
      "\xEF\xBB\xBF"
      "sex,folder,birth_date,study_date,study_time,study_description,patient_name\r\n"
      "F,a/b/,1950-01-02,20240229,09:30:05,\"bone, \"\"whole\"\" body\",\" YAMADA^TARO\"\r\n"
      ",./c,,,093005,,\n");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0].folder, "a/b");
  EXPECT_EQ(rows[0].line, 2);
  EXPECT_EQ(rows[0].record.sex, "F");
  EXPECT_EQ(rows[0].record.birth_date, "19500102");
  EXPECT_EQ(rows[0].record.study_date, "20240229");
  EXPECT_EQ(rows[0].record.study_time, "093005");
  EXPECT_EQ(rows[0].record.study_description, "bone, \"whole\" body");
  EXPECT_EQ(rows[0].record.patient_name, " YAMADA^TARO") << "RFC 4180: blanks are the field's";
  EXPECT_EQ(rows[1].folder, "c");
  EXPECT_EQ(rows[1].line, 3);
  EXPECT_EQ(rows[1].record.study_time, "093005");
}

TEST(PatientManifest, AFolderIsCoveredByItsOwnRowOrElseItsNearestAbove) {
  std::vector<ManifestRow> rows(3);
  rows[0].folder = ".";
  rows[1].folder = "a";
  rows[2].folder = "a/b/c";
  const ManifestIndex index(rows);
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {".", 0}, {"x", 0}, {"a", 1}, {"a/b", 1}, {"a/b/c", 2}, {"a/b/c/d", 2}, {"ab", 0}};
  for (const auto& [folder, row] : cases) {
    EXPECT_EQ(index.rowOf(folder), row) << folder;
  }
  EXPECT_EQ(ManifestIndex(std::span(rows).subspan(1)).rowOf("x"), std::nullopt);
}

}  // namespace
}  // namespace yomitas::exporting
