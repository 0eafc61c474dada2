// How a batch's images fall into the files an export writes: the images of one host folder kept
// together in the order the file chooser lists that folder (its DICOM series numbered so, its
// stack's frames in that order), the stack's name under --out, and the run's folders in the
// order they were first met, from which the study is named.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/batch/batch_plan.h"

namespace yomitas::exporting {

struct ExportGroup {
  std::string folder;                // the host folder, as its canonical path in UTF-8
  std::filesystem::path stack_stem;  // under --out, without the extension
  std::vector<std::size_t> jobs;     // indices into the plan's jobs, in the chooser's order
};

struct ExportLayout {
  std::vector<ExportGroup> groups;       // in the order their first image was planned
  std::vector<std::size_t> group_of;     // per job
  std::vector<int32_t> instance_number;  // per job: 1, 2, ... in its folder's chooser order
  std::vector<std::string> folders;      // the distinct host folders, in order
  // Per job: why its stack cannot be written (another folder's stack has its name), or nothing.
  std::vector<std::optional<std::string>> stack_clash;
};

// The ID under which --dicomdir lists a file in its file-set, with '/' between its components:
// the series (the group, counted from 1) and the instance, each a letter and at least four digits,
// "S0001/I0001". Nothing when a number needs more than the seven digits that a component of at
// most eight characters leaves.
std::optional<std::string> fileSetId(std::size_t series, int32_t instance);

// A folder's stack is named after the folder (OUT/ECHODATA.dcm for the folder ECHODATA); with
// --recursive a subfolder's after its path below the folder given (OUT/A/B.dcm).
ExportLayout layoutExport(std::span<const host::BatchJob> jobs);

}  // namespace yomitas::exporting
