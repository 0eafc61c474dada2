#include "host/export/command/export_studies.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <system_error>
#include <thread>

#include "host/export/formats/local_time.h"
#include "host/support/command_line_parse.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using host::UsageError;

// A named input: the folder its images' names are taken below, and where that lies below the
// root.
struct NamedInput {
  fs::path named;
  bool folder = false;
  std::string study;  // the folder named (a file's folder), as its canonical path
  fs::path below_root;
};

fs::path canonicalFolder(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path.empty() ? fs::path(".") : path, error);
  return error ? fs::absolute(path).lexically_normal() : real;
}

std::vector<NamedInput> namedInputs(const ExportOptions& options) {
  const fs::path root = options.root.empty() ? fs::path() : canonicalFolder(options.root);
  std::vector<NamedInput> named;
  for (const fs::path& input : options.inputs) {
    std::error_code error;
    NamedInput next{input, fs::is_directory(input, error), {}, {}};
    const fs::path folder = canonicalFolder(next.folder ? input : input.parent_path());
    next.study = folder.string();
    if (!root.empty()) {
      next.below_root = folder.lexically_relative(root);
      if (next.below_root.empty() || *next.below_root.begin() == "..") {
        throw UsageError{input.string() + " is not below --root " + options.root.string()};
      }
    }
    named.push_back(std::move(next));
  }
  return named;
}

// The input a job was planned from: the file named, or the folder whose walk found it.
const NamedInput& inputOf(const host::BatchJob& job, std::span<const NamedInput> named) {
  const fs::path found_in = job.source.parent_path().lexically_normal();
  for (const NamedInput& input : named) {
    if (input.folder ? (input.named / job.output_stem).parent_path().lexically_normal() == found_in
                     : input.named == job.source) {
      return input;
    }
  }
  return named.front();  // unreachable: every job comes from an input
}

// The image's path below its root, '/' between its parts.
std::string nameBelowRoot(const host::BatchJob& job, const NamedInput& input) {
  const fs::path below = input.folder ? job.output_stem.parent_path() : fs::path();
  return (input.below_root / below / job.source.filename()).lexically_normal().generic_string();
}

std::string folderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? "." : name.substr(0, slash);
}

// The digest of each job's first 65,536 bytes, over threads; a file that cannot be read has an
// empty digest (its own reason is reported when it is exported).
std::vector<ContentDigest> digestImages(std::span<const host::BatchJob> jobs,
                                        const DicomNamer& namer, unsigned threads) {
  std::vector<ContentDigest> digests(jobs.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    std::vector<uint8_t> bytes(viewer::kImageBytes);
    for (std::size_t k = next++; k < jobs.size(); k = next++) {
      const int fd = ::open(jobs[k].source.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        continue;
      }
      std::size_t done = 0;
      ssize_t count = 0;
      while (done < bytes.size() &&
             (count = ::read(fd, bytes.data() + done, bytes.size() - done)) > 0) {
        done += static_cast<std::size_t>(count);
      }
      ::close(fd);
      digests[k] = namer.digest(std::span(bytes).first(done));
    }
  };
  std::vector<std::jthread> workers;
  try {
    for (unsigned t = 1; t < std::min<std::size_t>(threads, jobs.size()); ++t) {
      workers.emplace_back(work);
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked (the batch says so when it meets the same limit): those there
    // and this one share the work.
  }
  work();
  return digests;
}

// The study's date and time when the manifest gives none: its oldest image's, in local time.
void fillStudyTime(StudyRecord& record, std::span<const std::size_t> jobs,
                   std::span<const std::optional<FileTime>> modified) {
  if (!record.study_date.empty()) {
    return;
  }
  std::optional<FileTime> oldest;
  for (const std::size_t k : jobs) {
    if (modified[k] && (!oldest || modified[k]->seconds < oldest->seconds)) {
      oldest = modified[k];
    }
  }
  if (oldest) {
    const LocalStamp stamp = localStamp(*oldest);
    record.study_date = stamp.date;
    record.study_time = stamp.time;
  }
}

// The run's studies as its groups are met: each group a series of the study of its manifest row
// or of its folder named, numbered in that study in the order met.
class StudyPlanner {
 public:
  StudyPlanner(const ExportOptions& options, std::span<const host::BatchJob> jobs)
      : options_(options),
        jobs_(jobs),
        named_(namedInputs(options)),
        manifest_(options.patient_rows),
        names_(jobs.size()) {}

  void add(const ExportGroup& group) {
    const NamedInput& input = inputOf(jobs_[group.jobs.front()], named_);
    for (const std::size_t k : group.jobs) {
      names_[k] = nameBelowRoot(jobs_[k], input);
    }
    const std::string folder = folderOf(names_[group.jobs.front()]);
    const auto [key, record] = studyOf(folder, input, group);
    const auto [at, added] = study_at_.emplace(key, studies_.size());
    if (added) {
      studies_.push_back({record, options_.study_uid, options_.stack, {}});
      study_jobs_.emplace_back();
    }
    StudyPlan& study = studies_[at->second];
    study.series.push_back({folder, static_cast<int32_t>(study.series.size() + 1), {}});
    group_at_.emplace_back(at->second, study.series.size() - 1);
    std::vector<std::size_t>& study_jobs = study_jobs_[at->second];
    study_jobs.insert(study_jobs.end(), group.jobs.begin(), group.jobs.end());
  }

  // Each group's place, once every group was added.
  std::vector<DicomPlace> places(const ExportLayout& layout,
                                 std::span<const std::optional<FileTime>> modified,
                                 const DicomNamer& namer) {
    if (!options_.study_uid.empty() && studies_.size() > 1) {
      throw UsageError{"--study-uid names one study, and the run has " +
                       std::to_string(studies_.size()) + " (one for each folder named)"};
    }
    const std::vector<ContentDigest> digests = digestImages(jobs_, namer, options_.jobs);
    for (std::size_t g = 0; g < layout.groups.size(); ++g) {
      SeriesPlan& series = studies_[group_at_[g].first].series[group_at_[g].second];
      for (const std::size_t k : layout.groups[g].jobs) {
        series.instances.push_back({names_[k], digests[k]});
      }
    }
    std::vector<StudyIdentity> identities;
    for (std::size_t s = 0; s < studies_.size(); ++s) {
      fillStudyTime(studies_[s].record, study_jobs_[s], modified);
      identities.push_back(namer.identify(studies_[s], options_.settings));
    }
    std::vector<DicomPlace> places;
    for (const auto& [s, n] : group_at_) {
      const StudyIdentity& identity = identities[s];
      DicomPlace place{studies_[s].record,
                       identity.uid,
                       identity.id,
                       identity.series_uids[n],
                       studies_[s].series[n].number,
                       1};
      place.record.patient_id = identity.patient_id;
      places.push_back(std::move(place));
    }
    return places;
  }

 private:
  // The study a folder belongs to, by a key of its own, and its record.
  std::pair<std::string, StudyRecord> studyOf(const std::string& folder, const NamedInput& input,
                                              const ExportGroup& group) const {
    if (options_.patients.empty()) {
      StudyRecord record;
      record.patient_id = options_.settings.patient_id;
      record.patient_name = options_.settings.patient_name;
      return {input.study, record};
    }
    const auto row = manifest_.rowOf(folder);
    if (!row) {
      throw UsageError{"--patients " + options_.patients.string() + ": no row covers the folder " +
                       folder + " (" + group.folder + ")"};
    }
    return {"row " + std::to_string(*row), options_.patient_rows[*row].record};
  }

  const ExportOptions& options_;
  std::span<const host::BatchJob> jobs_;
  std::vector<NamedInput> named_;
  ManifestIndex manifest_;
  std::vector<std::string> names_;  // per job, below its root
  std::map<std::string, std::size_t> study_at_;
  std::vector<StudyPlan> studies_;  // in the order their first series was met
  std::vector<std::vector<std::size_t>> study_jobs_;
  std::vector<std::pair<std::size_t, std::size_t>> group_at_;  // per group: study, series
};

}  // namespace

std::vector<DicomPlace> placeGroups(const ExportOptions& options,
                                    std::span<const host::BatchJob> jobs,
                                    const ExportLayout& layout,
                                    std::span<const std::optional<FileTime>> modified,
                                    const DicomNamer& namer) {
  StudyPlanner planner(options, jobs);
  for (const ExportGroup& group : layout.groups) {
    planner.add(group);
  }
  return planner.places(layout, modified, namer);
}

}  // namespace yomitas::exporting
