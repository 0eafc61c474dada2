// What the export writers are given: one image's samples with where they came from, and the
// settings of the run that are the same for every image. The samples are the file's bytes,
// unchanged: 256 rows of 256, row 0 at the top.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "viewer/count_image.h"

namespace yomitas::exporting {

// A file's modification time, since the epoch.
struct FileTime {
  int64_t seconds = 0;
  int32_t nanoseconds = 0;
};

// The host's path and folder are bytes, which need not be UTF-8 (a folder copied from an old
// disk is often named in Shift-JIS); the UIDs are made from those bytes, and every text a file
// holds from their _text forms.
struct SourceImage {
  std::span<const uint8_t, viewer::kImageBytes> samples;
  std::string path;      // the path as the user gave it, the host's bytes
  std::string dos_name;  // the name the program's DOS layer shows for the file, UTF-8
  std::string folder;    // the host folder it lies in, the same bytes for every file of it
  FileTime modified;
  uint64_t size_bytes = 0;
  std::string path_text;    // path as UTF-8 text
  std::string folder_text;  // folder as UTF-8 text
};

// The run's settings, as the command line gives them.
struct ExportSettings {
  int32_t level = 128;
  int32_t width = 256;
  std::string modality = "OT";
  std::string patient_name;  // UTF-8, empty when not given; with patient_id, every study's patient
  std::string patient_id;
  std::optional<double> pixel_spacing_mm;  // none: not given, and no file claims one
  bool source_paths = false;               // descriptions name the host's path, not the DOS name

  bool operator==(const ExportSettings&) const = default;
};

// What a writer had to leave out and why (a DICOM window for a width of 0, say), one line each.
using Warnings = std::vector<std::string>;

}  // namespace yomitas::exporting
