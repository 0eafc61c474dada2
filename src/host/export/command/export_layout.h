// How a batch's images fall into the files an export writes: the images of one host folder kept
// together in the order the file chooser lists that folder (its DICOM series numbered so, its
// stack's frames in that order) and the stack's name under --out.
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
  // Per job: why its stack cannot be written (another folder's stack has its name), or nothing.
  std::vector<std::optional<std::string>> stack_clash;
};

// A folder's stack is named after the folder (OUT/ECHODATA.dcm for the folder ECHODATA); with
// --recursive a subfolder's after its path below the folder given (OUT/A/B.dcm).
ExportLayout layoutExport(std::span<const host::BatchJob> jobs);

}  // namespace yomitas::exporting
