#include "host/export/command/export_layout.h"

#include <algorithm>
#include <map>
#include <system_error>
#include <utility>

#include "filechooser/file_entry.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;

fs::path stackStem(const host::BatchJob& job) {
  fs::path below = job.output_stem.parent_path();
  if (!below.empty()) {
    return below;
  }
  const fs::path name = job.drive.filename();
  return name.empty() ? fs::path("stack") : name;
}

// The group's jobs in the order the chooser lists them.
void sortAsListed(ExportGroup& group, std::span<const host::BatchJob> jobs) {
  std::vector<std::string> names;
  names.reserve(group.jobs.size());
  for (const std::size_t k : group.jobs) {
    names.push_back(jobs[k].dos_name);
  }
  const std::vector<std::size_t> listed = group.jobs;
  const std::vector<std::size_t> order = filechooser::chooserOrderOfFiles(names);
  for (std::size_t n = 0; n < order.size(); ++n) {
    group.jobs[n] = listed[order[n]];
  }
}

// A letter and the number in at least four digits, or nothing when it needs more than seven.
std::optional<std::string> numbered(char letter, uint64_t number) {
  constexpr uint64_t kMostNumbered = 9'999'999;
  if (number < 1 || number > kMostNumbered) {
    return std::nullopt;
  }
  std::string digits = std::to_string(number);
  return letter + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits;
}

// The last depth parts of a folder's path, as a path under --out.
fs::path lastParts(const std::vector<fs::path>& parts, std::size_t depth) {
  fs::path tail;
  for (std::size_t k = parts.size() - std::min(depth, parts.size()); k < parts.size(); ++k) {
    tail /= parts[k];
  }
  return tail;
}

// Stacks whose names clash take one more of their folders' last path parts at a time, until no
// two have the same name or no folder has more parts to give.
void nameStacks(ExportLayout& layout) {
  std::vector<std::vector<fs::path>> parts;  // per group, its folder's path without its root
  std::vector<std::size_t> depth;
  for (const ExportGroup& group : layout.groups) {
    const fs::path folder = fs::path(group.folder).relative_path();
    parts.emplace_back(folder.begin(), folder.end());
    depth.push_back(
        static_cast<std::size_t>(std::distance(group.stack_stem.begin(), group.stack_stem.end())));
  }
  for (bool longer = true; longer;) {
    longer = false;
    std::map<fs::path, std::size_t> uses;
    for (const ExportGroup& group : layout.groups) {
      ++uses[group.stack_stem];
    }
    for (std::size_t g = 0; g < layout.groups.size(); ++g) {
      if (uses[layout.groups[g].stack_stem] > 1 && depth[g] < parts[g].size()) {
        layout.groups[g].stack_stem = lastParts(parts[g], ++depth[g]);
        longer = true;
      }
    }
  }
}

void refuseClashes(ExportLayout& layout) {
  std::map<fs::path, const ExportGroup*> owner;  // stack stem to the group that keeps it
  for (ExportGroup& group : layout.groups) {
    const auto [at, first] = owner.emplace(group.stack_stem, &group);
    if (!first) {
      group.refused = "the stack of " + at->second->folder +
                      ", which is kept, would be written to the same file";
      group.name_clash = true;
    }
  }
}

// A stack is its folder's images, all of them: one set aside leaves it incomplete.
void refuseSetAside(ExportLayout& layout, std::span<const host::BatchProblem> problems) {
  if (problems.empty()) {
    return;
  }
  std::map<fs::path, ExportGroup*> by_folder;
  for (ExportGroup& group : layout.groups) {
    by_folder.emplace(group.folder, &group);
  }
  for (const host::BatchProblem& problem : problems) {
    std::error_code error;
    if (fs::is_directory(problem.source, error)) {
      continue;
    }
    const fs::path parent = problem.source.parent_path();
    const fs::path folder = fs::weakly_canonical(parent.empty() ? fs::path(".") : parent, error);
    const auto found = by_folder.find(folder);
    if (!error && found != by_folder.end() && !found->second->refused) {
      found->second->refused = "its image " + problem.source.string() + " cannot be exported";
    }
  }
}

}  // namespace

std::optional<std::string> fileSetId(std::size_t series, int32_t instance) {
  const auto series_part = numbered('S', series);
  const auto instance_part = numbered('I', instance < 0 ? 0 : static_cast<uint64_t>(instance));
  if (!series_part || !instance_part) {
    return std::nullopt;
  }
  return *series_part + "/" + *instance_part;
}

ExportLayout layoutExport(std::span<const host::BatchJob> jobs) {
  ExportLayout layout;
  layout.group_of.resize(jobs.size());
  layout.instance_number.resize(jobs.size());
  std::map<fs::path, std::size_t> group_at;  // folder to group
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const host::BatchJob& job = jobs[k];
    const auto [at, added] = group_at.emplace(job.drive, layout.groups.size());
    if (added) {
      layout.groups.push_back({job.drive.string(), stackStem(job), {}, std::nullopt});
    }
    layout.group_of[k] = at->second;
    layout.groups[at->second].jobs.push_back(k);
  }
  for (ExportGroup& group : layout.groups) {
    sortAsListed(group, jobs);
    for (std::size_t n = 0; n < group.jobs.size(); ++n) {
      layout.instance_number[group.jobs[n]] = static_cast<int32_t>(n + 1);
    }
  }
  return layout;
}

void layoutStacks(ExportLayout& layout, std::span<const host::BatchProblem> problems,
                  const StackLimit& limit) {
  nameStacks(layout);
  refuseClashes(layout);
  refuseSetAside(layout, problems);
  for (ExportGroup& group : layout.groups) {
    if (!group.refused && group.jobs.size() > limit.frame_limit) {
      group.refused =
          "it would hold " + std::to_string(group.jobs.size()) + " frames, and " + limit.why;
    }
  }
}

fs::path pathBelowNamed(const host::BatchJob& job) {
  return job.output_stem.parent_path() / job.source.filename();
}

}  // namespace yomitas::exporting
