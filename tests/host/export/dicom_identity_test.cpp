// The UIDs a study's plan is named with: a series' UID changes with anything that tells its
// objects apart (its images' names and contents, its folder and number, the study's record, the
// settings, image or stack, a study UID given) and a study's with its record and series; the same
// plan gives the same UIDs. An unknown patient gets an ID of the study's own, and a study without
// an accession number a Study ID from its UID.
#include "host/export/formats/dicom_identity.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "support/export_rig.h"

namespace yomitas::exporting {
namespace {

// Checks how a study's UIDs and IDs follow from its plan and settings. The tests start from one
// plan of two series, change one thing in a copy or in the plan itself, and compare what
// identifyStudy returns. The plan is built from fixed values alone, so calling this twice gives
// equal plans, which the repeatability checks depend on. The second series reuses the contents of
// the first one's first image, so equal pixels alone must not make two series the same.
StudyPlan twoSeries() {
  const auto one = testing::cornerImage(1);
  const auto two = testing::cornerImage(2);
  StudyPlan plan;
  plan.record.study_date = "20240102";
  plan.record.study_time = "030405";
  plan.series = {{".", 1, {{"A.IMG", contentDigest(one)}, {"B.IMG", contentDigest(two)}}},
                 {"sub", 2, {{"sub/A.IMG", contentDigest(one)}}}};
  return plan;
}

// One change to try: apply edits the plan, the settings or both in place, and name is what a
// failed check prints.
struct Change {
  const char* name;
  std::function<void(StudyPlan&, ExportSettings&)> apply;
  bool study_changes = true;  // the study's UID too (always, unless a UID is given)
};

TEST(DicomIdentity, AnythingThatTellsObjectsApartGivesTheSeriesAndStudyNewUids) {
  const StudyPlan plan = twoSeries();
  const ExportSettings settings;
  const StudyIdentity before = identifyStudy(plan, settings);
  // Stops the test here if a series is missing, as the next checks index both UIDs.
  ASSERT_EQ(before.series_uids.size(), 2U);
  EXPECT_NE(before.series_uids[0], before.series_uids[1]);
  EXPECT_NE(before.uid, before.series_uids[0]);
  const std::vector<Change> changes = {
      {"image bytes",
       [](StudyPlan& p, ExportSettings&) {
         p.series[0].instances[1].digest = contentDigest(testing::cornerImage(3));
       }},
      {"image renamed",
       [](StudyPlan& p, ExportSettings&) { p.series[0].instances[1].name = "C.IMG"; }},
      {"images swapped",
       [](StudyPlan& p, ExportSettings&) {
         // The same names and contents in another order, so the UID has to depend on the order of
         // the images as well as on which they are.
         std::swap(p.series[0].instances[0], p.series[0].instances[1]);
       }},
      {"image added",
       [](StudyPlan& p, ExportSettings&) {
         p.series[0].instances.push_back({"Z.IMG", {}});
       }},
      {"folder", [](StudyPlan& p, ExportSettings&) { p.series[0].folder = "other"; }},
      {"series number", [](StudyPlan& p, ExportSettings&) { p.series[0].number = 5; }},
      {"stack", [](StudyPlan& p, ExportSettings&) { p.stack = true; }},
      {"patient id", [](StudyPlan& p, ExportSettings&) { p.record.patient_id = "0042"; }},
      {"patient name",
       [](StudyPlan& p, ExportSettings&) { p.record.patient_name = "YAMADA^TARO"; }},
      {"birth date", [](StudyPlan& p, ExportSettings&) { p.record.birth_date = "19500101"; }},
      {"sex", [](StudyPlan& p, ExportSettings&) { p.record.sex = "F"; }},
      {"study date", [](StudyPlan& p, ExportSettings&) { p.record.study_date = "20240103"; }},
      {"study time", [](StudyPlan& p, ExportSettings&) { p.record.study_time = "030406"; }},
      {"description", [](StudyPlan& p, ExportSettings&) { p.record.study_description = "bone"; }},
      {"accession", [](StudyPlan& p, ExportSettings&) { p.record.accession_number = "A1"; }},
      {"referring", [](StudyPlan& p, ExportSettings&) { p.record.referring_physician = "DR^X"; }},
      {"level", [](StudyPlan&, ExportSettings& s) { s.level = 100; }},
      {"width", [](StudyPlan&, ExportSettings& s) { s.width = 50; }},
      {"modality", [](StudyPlan&, ExportSettings& s) { s.modality = "NM"; }},
      {"spacing", [](StudyPlan&, ExportSettings& s) { s.pixel_spacing_mm = 2.5; }},
      {"study uid given", [](StudyPlan& p, ExportSettings&) { p.given_uid = "1.2.3"; }},
  };
  for (const Change& change : changes) {
    // Each change starts from fresh copies, so a UID that differs is due to that change alone and
    // not to one made earlier in the list.
    StudyPlan changed = plan;
    ExportSettings changed_settings = settings;
    change.apply(changed, changed_settings);
    const StudyIdentity after = identifyStudy(changed, changed_settings);
    // The edits touch either the first series or the study as a whole, so the first series' UID is
    // the one that must move.
    EXPECT_NE(after.series_uids[0], before.series_uids[0]) << change.name;
    EXPECT_NE(after.uid, before.uid) << change.name;
  }
  // The plan is built anew here, so equal UIDs show that they depend on its values and not on the
  // object that holds them.
  EXPECT_EQ(identifyStudy(twoSeries(), settings).series_uids, before.series_uids);
  EXPECT_EQ(identifyStudy(twoSeries(), settings).uid, before.uid);
}

TEST(DicomIdentity, AGivenStudyUidIsKept) {
  StudyPlan plan = twoSeries();
  plan.given_uid = "1.2.826.0.1.3680043.2.1143";
  const StudyIdentity identity = identifyStudy(plan, {});
  EXPECT_EQ(identity.uid, "1.2.826.0.1.3680043.2.1143");
  // The dots are dropped before counting: the UID ends in 3680043.2.1143, whose digits are
  // 368004321143, and the last ten of those are 8004321143.
  EXPECT_EQ(identity.id, "8004321143") << "the UID's last ten digits";
}

TEST(DicomIdentity, AnUnknownPatientHasAnIdOfTheStudysOwn) {
  StudyPlan plan = twoSeries();
  const StudyIdentity unknown = identifyStudy(plan, {});
  EXPECT_TRUE(std::regex_match(unknown.patient_id, std::regex("YOMITAS-[0-9A-F]{16}")))
      << unknown.patient_id;
  EXPECT_EQ(unknown.patient_id, identifyStudy(twoSeries(), {}).patient_id);
  // Dropping the second series makes it another study, so the made-up patient ID must change
  // although the record is the same.
  plan.series.pop_back();
  EXPECT_NE(identifyStudy(plan, {}).patient_id, unknown.patient_id) << "another study";
  // A patient ID in the record is taken as it is, leading zeros included.
  plan.record.patient_id = "0042";
  EXPECT_EQ(identifyStudy(plan, {}).patient_id, "0042");
}

TEST(DicomIdentity, TheStudyIdIsTheAccessionNumberOrElseTheUidsLastDigits) {
  StudyPlan plan = twoSeries();
  const StudyIdentity identity = identifyStudy(plan, {});
  // A plain substr is enough only while no dot falls within the last ten characters, as the Study
  // ID is made of digits alone.
  EXPECT_EQ(identity.id, identity.uid.substr(identity.uid.size() - 10));
  plan.record.accession_number = "ACC-0001";
  EXPECT_EQ(identifyStudy(plan, {}).id, "ACC-0001");
}

}  // namespace
}  // namespace yomitas::exporting
