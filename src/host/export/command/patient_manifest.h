// The manifest of patients (--patients FILE.csv): a CSV table (RFC 4180, UTF-8, a header row
// naming its columns) whose rows give the folders below the root their patient and study. A row
// covers its folder and the folders below it, unless a row of its own names one of those.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/export/formats/study_identity.h"

namespace yomitas::exporting {

struct ManifestRow {
  std::string folder;  // below the root, '/' between its parts; "." for the root itself
  int32_t line = 0;    // where the row starts in its file, for messages
  StudyRecord record;

  bool operator==(const ManifestRow&) const = default;
};

// The rows of the manifest at path, dates and times as DICOM writes them. Throws
// host::UsageError naming the file, the line and the column of what is wrong: an unknown or
// repeated column, a row of the wrong length, a bad folder, date, time, sex or text, two rows
// for one folder, text that is not UTF-8 or not CSV.
std::vector<ManifestRow> readPatientManifest(const std::filesystem::path& path);

// Which row covers a folder: the row of the folder itself or else of its nearest folder above.
class ManifestIndex {
 public:
  explicit ManifestIndex(std::span<const ManifestRow> rows);
  // folder is below the root, as ManifestRow::folder; none when no row covers it.
  std::optional<std::size_t> rowOf(std::string folder) const;

 private:
  std::map<std::string, std::size_t> by_folder_;
};

}  // namespace yomitas::exporting
