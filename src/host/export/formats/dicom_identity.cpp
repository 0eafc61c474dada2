/*
 * Makes a study's UIDs and IDs out of what its plan and settings hold. identifyStudy works
 * upwards: each series' UID comes from its images' names and digests, the study's UID from the
 * record and those series UIDs unless one is given, and the study and patient IDs from the study's
 * UID where the record has none.
 */
#include "host/export/formats/dicom_identity.h"

#include <algorithm>
#include <cstdio>

#include "host/export/formats/dicom_text.h"
#include "host/export/formats/name_uid.h"

namespace yomitas::exporting {
namespace {

// The Study ID made from a study's UID: its last digits, within a short string.
constexpr std::size_t kStudyIdDigits = 10;

// The order of the fields is part of the name: moving or adding one gives the same study other
// UIDs.
void addRecord(UidName& name, const StudyRecord& record) {
  for (const std::string* field :
       {&record.patient_id, &record.patient_name, &record.birth_date, &record.sex,
        &record.study_date, &record.study_time, &record.study_description, &record.accession_number,
        &record.referring_physician}) {
    name.add(*field);
  }
}

void addSettings(UidName& name, const ExportSettings& settings) {
  name.add(settings.modality)
      .add(std::to_string(settings.level))
      .add(std::to_string(settings.width))
      .add(settings.pixel_spacing_mm ? decimalString(*settings.pixel_spacing_mm) : "none");
}

// The study's UID enters only when given, since one that is made depends on this result.
std::string seriesUid(const StudyPlan& plan, const SeriesPlan& series,
                      const ExportSettings& settings) {
  UidName name("series");
  name.add(plan.stack ? "stack" : "images").add(plan.given_uid);
  addRecord(name, plan.record);
  addSettings(name, settings);
  name.add(series.folder).add(std::to_string(series.number));
  for (const PlannedInstance& instance : series.instances) {
    name.add(instance.name).add(instance.digest);
  }
  return name.uid();
}

std::string studyUid(const StudyRecord& record, std::span<const std::string> series_uids) {
  UidName name("study");
  addRecord(name, record);
  for (const std::string& uid : series_uids) {
    name.add(uid);
  }
  return name.uid();
}

// An unknown patient is the study's own: an ID made from the study's UID, in hexadecimal.
std::string unknownPatientId(const std::string& study_uid) {
  const Uuid uuid = UidName("unknown patient").add(study_uid).uuid();
  std::string id = "YOMITAS-";
  for (std::size_t k = 0; k < 8; ++k) {
    // Two hexadecimal digits and the closing zero; eight bytes give 16 digits, so the ID has 24
    // characters.
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", uuid[k]);
    id += hex;
  }
  return id;
}

std::string studyId(const StudyRecord& record, const std::string& study_uid) {
  if (!record.accession_number.empty()) {
    return record.accession_number;
  }
  std::string digits;
  std::copy_if(study_uid.begin(), study_uid.end(), std::back_inserter(digits),
               [](char c) { return c >= '0' && c <= '9'; });
  // The minimum keeps the start from wrapping when there are fewer than ten digits: 1.2.345 gives
  // 12345.
  return digits.substr(digits.size() - std::min(digits.size(), kStudyIdDigits));
}

}  // namespace

ContentDigest contentDigest(std::span<const uint8_t> samples) {
  return UidName("samples").add(samples).uuid();
}

StudyIdentity identifyStudy(const StudyPlan& plan, const ExportSettings& settings) {
  StudyIdentity identity;
  // Must come first, as the study's UID is made from these; they keep the order of plan.series.
  for (const SeriesPlan& series : plan.series) {
    identity.series_uids.push_back(seriesUid(plan, series, settings));
  }
  identity.uid =
      plan.given_uid.empty() ? studyUid(plan.record, identity.series_uids) : plan.given_uid;
  identity.id = studyId(plan.record, identity.uid);
  identity.patient_id =
      plan.record.patient_id.empty() ? unknownPatientId(identity.uid) : plan.record.patient_id;
  return identity;
}

std::string implementationClassUid() {
  // uuidUid(nameBasedUuid("yomitas")), made once and kept: the files name their maker by it.
  return "2.25.211563237639085292632334730321395781034";
}

std::string implementationVersionName() {
  // The literals are joined while compiling, so YOMITAS_VERSION must be a string literal. DICOM
  // allows this name 16 characters, which leaves 8 for the version.
  return "YOMITAS_" YOMITAS_VERSION;
}

}  // namespace yomitas::exporting
