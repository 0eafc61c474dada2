// What identifies the DICOM objects of a run: a study's record (its patient and itself, as the
// manifest or the command line gives them), its series with the names and contents of their
// images, and the UIDs and numbers made from them. Plain data: the export command gathers the
// plans, the helper's identity code (dicom_identity.h) names them, the DICOM writer writes them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace yomitas::exporting {

// A digest of some bytes: the first 16 bytes of a SHA-1 (see dicom_identity.h).
using ContentDigest = std::array<uint8_t, 16>;

// What a study says of its patient and of itself; empty where it is not known. Dates are
// YYYYMMDD, times HHMMSS, sex M, F or O, as DICOM writes them; texts UTF-8.
struct StudyRecord {
  std::string patient_id;
  std::string patient_name;
  std::string birth_date;
  std::string sex;
  std::string study_date;
  std::string study_time;
  std::string study_description;
  std::string accession_number;
  std::string referring_physician;

  bool operator==(const StudyRecord&) const = default;
};

// One image of a series: its path below the root (the folders and the host file name, '/'
// between them) and the digest of the 65,536 bytes it holds.
struct PlannedInstance {
  std::string name;
  ContentDigest digest{};
};

// One folder's series: the folder below the root ("." for the root itself), its number in its
// study, and its images in the file chooser's order.
struct SeriesPlan {
  std::string folder;
  int32_t number = 1;
  std::vector<PlannedInstance> instances;
};

// One study of the run: its record (with the study's date and time filled in), the UID the
// command line gives it (or empty), whether each series is a stack, and its series in order.
struct StudyPlan {
  StudyRecord record;
  std::string given_uid;
  bool stack = false;
  std::vector<SeriesPlan> series;
};

// The UIDs and numbers made for a study: its UID and Study ID, the Patient ID it is written with
// (the record's, or one made for an unknown patient), and each series' UID in the plan's order.
struct StudyIdentity {
  std::string uid;
  std::string id;
  std::string patient_id;
  std::vector<std::string> series_uids;
};

// Where one DICOM object sits: its study (record and identity), its series and its number there.
struct DicomPlace {
  StudyRecord record;
  std::string study_uid;
  std::string study_id;
  std::string series_uid;
  int32_t series_number = 1;
  int32_t instance_number = 1;
};

}  // namespace yomitas::exporting
