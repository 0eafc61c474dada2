// How a batch's images fall into the files an export writes: the images of one host folder kept
// together in the order the file chooser lists that folder (its DICOM series numbered so, its
// stack's frames in that order) and the stack's name under --out. With --stack the clash that
// matters is between the stacks' files, not the images' names: folders whose images have the same
// names each get a stack of all of theirs.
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
  // Why its stack cannot be written, known before any of its images is read; or nothing.
  std::optional<std::string> refused;
  bool name_clash = false;  // refused because another folder's stack keeps its name
};

struct ExportLayout {
  std::vector<ExportGroup> groups;       // in the order their first image was planned
  std::vector<std::size_t> group_of;     // per job
  std::vector<int32_t> instance_number;  // per job: 1, 2, ... in its folder's chooser order,
                                         // which is its frame's number in its folder's stack
};

// The ID under which --dicomdir lists a file in its file-set, with '/' between its components:
// the series (the group, counted from 1) and the instance, each a letter and at least four digits,
// "S0001/I0001". Nothing when a number needs more than the seven digits that a component of at
// most eight characters leaves.
std::optional<std::string> fileSetId(std::size_t series, int32_t instance);

// One group per host folder. A folder's stack is named after the folder (OUT/ECHODATA.dcm for
// the folder ECHODATA); with --recursive a subfolder's after its path below the folder given
// (OUT/A/B.dcm).
ExportLayout layoutExport(std::span<const host::BatchJob> jobs);

// What a format's stack can hold: at most frame_limit frames.
struct StackLimit {
  std::size_t frame_limit = SIZE_MAX;
  std::string why;  // names the limit: "DICOM's Pixel Data holds at most 65,535 frames"
};

// Names the stacks and refuses, whole, those that cannot be written. Where two folders would give
// the same name, each of them takes one more of its path's last folder names at a time until
// they differ (/data/a/p1 and /data/b/p1 give OUT/a/p1.dcm and OUT/b/p1.dcm); a name still
// shared (only another stack's path can make one) stays with the first folder's stack, and the
// later ones are refused. A stack is refused too when one of its folder's images was set aside
// (problems: the plan's; a folder named like an image is none of them), and when it holds more
// frames than limit.
void layoutStacks(ExportLayout& layout, std::span<const host::BatchProblem> problems,
                  const StackLimit& limit);

// A frame's source as a stack's frame map names it: its path below the folder named, or its
// own name for a file named.
std::filesystem::path pathBelowNamed(const host::BatchJob& job);

}  // namespace yomitas::exporting
