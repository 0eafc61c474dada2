// The studies and series of a run's DICOM objects: each image's name below its root (--root, or
// else the folder named on the command line, a file's folder for a file), a study per manifest
// row or else per folder named, a series per folder numbered in the order the folders were met,
// the study's date and time, and the UIDs the helper's namer makes of all that.
#pragma once

#include <span>
#include <vector>

#include "host/batch/batch_plan.h"
#include "host/export/command/export_layout.h"
#include "host/export/command/export_options.h"
#include "host/export/formats/format_table.h"

namespace yomitas::exporting {

// Per layout group, where its objects sit (Instance Number 1; a group's images take theirs from
// the layout). modified holds each job's file time, or nothing when the file could not be looked
// at. Reads each image's bytes once for its series' name, over options.jobs threads. Throws
// host::UsageError for a folder no manifest row covers, a folder not below --root, or
// --study-uid for a run of more than one study.
std::vector<DicomPlace> placeGroups(const ExportOptions& options,
                                    std::span<const host::BatchJob> jobs,
                                    const ExportLayout& layout,
                                    std::span<const std::optional<FileTime>> modified,
                                    const DicomNamer& namer);

}  // namespace yomitas::exporting
