#include "host/export/command/export_layout.h"

#include <algorithm>
#include <map>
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

// The entry the chooser's listing holds for a file of this DOS name: its marker and its base name
// blank-padded to 8 bytes; the date column does not decide the order of distinct names.
filechooser::FileEntry listedEntry(const std::string& dos_name) {
  filechooser::FileEntry entry{};
  entry.fill(' ');
  entry[0] = filechooser::kFileMarker;
  const std::size_t base =
      std::min({dos_name.find('.'), dos_name.size(), filechooser::kEntryNameBytes});
  std::copy_n(dos_name.begin(), base, entry.begin() + 1);
  return entry;
}

// The group's jobs in the order the chooser lists them.
void sortAsListed(ExportGroup& group, std::span<const host::BatchJob> jobs) {
  std::vector<filechooser::FileEntry> entries;
  entries.reserve(group.jobs.size());
  for (const std::size_t k : group.jobs) {
    entries.push_back(listedEntry(jobs[k].dos_name));
  }
  filechooser::sortInChooserOrder(entries);
  std::vector<std::pair<int, std::size_t>> rows;  // row in the listing, job
  rows.reserve(group.jobs.size());
  for (const std::size_t k : group.jobs) {
    rows.emplace_back(filechooser::chooserRowOfFile(entries, jobs[k].dos_name)
                          .value_or(static_cast<int>(entries.size())),
                      k);
  }
  std::sort(rows.begin(), rows.end());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    group.jobs[n] = rows[n].second;
  }
}

}  // namespace

ExportLayout layoutExport(std::span<const host::BatchJob> jobs) {
  ExportLayout layout;
  layout.group_of.resize(jobs.size());
  layout.instance_number.resize(jobs.size());
  layout.stack_clash.resize(jobs.size());
  std::map<std::pair<fs::path, fs::path>, std::size_t> group_at;  // (folder, stem) to group
  std::map<fs::path, fs::path> stem_owner;                        // stack stem to its folder
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    const host::BatchJob& job = jobs[k];
    const fs::path stem = stackStem(job);
    const auto [at, added] = group_at.emplace(std::pair(job.drive, stem), layout.groups.size());
    if (added) {
      layout.groups.push_back({job.drive.string(), stem, {}});
    }
    layout.group_of[k] = at->second;
    layout.groups[at->second].jobs.push_back(k);
    const auto [owner, first] = stem_owner.emplace(stem, job.drive);
    if (!first && owner->second != job.drive) {
      layout.stack_clash[k] = "its folder's stack would be written to the same file as that of " +
                              owner->second.string() + ", which is kept";
    }
  }
  for (ExportGroup& group : layout.groups) {
    sortAsListed(group, jobs);
    for (std::size_t n = 0; n < group.jobs.size(); ++n) {
      layout.instance_number[group.jobs[n]] = static_cast<int32_t>(n + 1);
    }
  }
  return layout;
}

}  // namespace yomitas::exporting
