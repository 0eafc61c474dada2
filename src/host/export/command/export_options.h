// The command line of `yomitas export`: the format, whether a folder's images make one stack,
// the settings every file is written with, the summary table, the jobs, the output directory and
// the images or folders to export.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/command/patient_manifest.h"
#include "host/export/command/send_target.h"
#include "host/export/formats/format_table.h"
#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

struct ExportOptions {
  ExportFormat format = ExportFormat::kNone;
  bool stack = false;
  ExportSettings settings;
  std::string study_uid;          // empty: made from the study's patient and series
  std::filesystem::path summary;  // empty: no summary table
  bool recursive = false;
  bool sync = false;      // each output and its folder flushed to the disk before the end
  bool dicomdir = false;  // DICOM: the files as a file-set under OUT, with its DICOMDIR
  unsigned jobs = 1;
  std::filesystem::path out_directory;  // empty only with --format none
  std::vector<std::filesystem::path> inputs;
  std::filesystem::path root;             // empty: each folder named (a file's folder) is its own
  std::filesystem::path patients;         // the manifest of patients, or empty
  std::vector<ManifestRow> patient_rows;  // its rows, read once by the command line
  bool skip_existing = false;             // an output already there is left as it is
  SendTarget send;                        // --send: the DICOM files stored on an archive too

  bool operator==(const ExportOptions&) const = default;
};

struct ExportCommandLine {
  ExportOptions options;
  bool run = true;      // false when --help answered, or on a usage error
  int exit_status = 0;  // the status to end with when run is false
};

// Parses the arguments after "export"; argv[0] names the command. Help and usage errors are
// written to out and err.
ExportCommandLine parseExportCommandLine(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err);

}  // namespace yomitas::exporting
