#include "host/batch/batch_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

#include "filechooser/dos_directory.h"
#include "filechooser/file_chooser.h"
#include "host/support/shift_jis.h"
#include "platform/clock.h"
#include "platform/dos_host.h"
#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "viewer/count_image.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

bool hasImageExtension(const fs::path& path) {
  std::string extension = path.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".IMG";
}

struct Candidate {
  fs::path source;
  fs::path output_stem;
};

void addFolder(const fs::path& folder, bool recursive, std::vector<Candidate>& found,
               std::vector<BatchProblem>& problems) {
  std::error_code error;
  const auto add = [&](const fs::directory_entry& entry) {
    if (hasImageExtension(entry.path())) {
      found.push_back({entry.path(), entry.path().lexically_relative(folder).replace_extension()});
    }
  };
  if (recursive) {
    fs::recursive_directory_iterator walk(folder, error), end;
    for (; !error && walk != end; walk.increment(error)) {
      add(*walk);
    }
  } else {
    fs::directory_iterator walk(folder, error), end;
    for (; !error && walk != end; walk.increment(error)) {
      add(*walk);
    }
  }
  if (error) {
    problems.push_back({folder, "cannot be read: " + error.message()});
  }
}

// Why the file cannot be an image for the viewer, as the DOS layer would find it; empty when it
// can be.
std::string imageProblem(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    return std::strerror(errno);
  }
  if (S_ISDIR(info.st_mode)) {
    return "is a directory";
  }
  if (!S_ISREG(info.st_mode)) {
    return "is not a regular file";
  }
  // The DOS layer opens nothing without a read bit, not even for root.
  if ((info.st_mode & 0444) == 0) {
    return "cannot be read: it has no read permission";
  }
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  ::close(fd);
  if (info.st_size == 0) {
    return "is empty";
  }
  if (info.st_size < static_cast<off_t>(viewer::kImageBytes)) {
    return "is short: " + std::to_string(info.st_size) + " of the image's " +
           std::to_string(viewer::kImageBytes) + " bytes";
  }
  return {};
}

// One host directory as drive A: sees it: the DOS names the DOS layer gives its entries (the
// same names for the same entries, since names are given from the set of names alone), and the
// chooser's sorted list of A:\*.IMG.
class DirectoryNames {
 public:
  explicit DirectoryNames(const fs::path& directory) : directory_(directory) {
    platform::HostDirectoryReader reader(directory.string());
    if (!reader.isOpen()) {
      problem_ = std::string("its folder cannot be read: ") + std::strerror(reader.error());
      return;
    }
    std::vector<std::string> names;
    std::string name;
    unsigned char type = DT_UNKNOWN;
    while (reader.next(name, type)) {
      // As the DOS layer reads a directory: a link leading nowhere or off the drive has no name.
      if ((type == DT_LNK || type == DT_UNKNOWN) &&
          platform::classifyHostEntry(reader.fd(), directory.string(), name, directory.string())
                  .kind == platform::HostKind::kAbsent) {
        continue;
      }
      names.push_back(name);
    }
    platform::HostNameConverter converter;
    for (const auto& listed : table_.update(std::move(names), converter)) {
      dos_names_[*listed.host] = std::string(listed.dosName());
    }
  }

  // The DOS name, or the reason there is none.
  std::optional<std::string> dosName(const std::string& host_name, std::string& problem) const {
    if (!problem_.empty()) {
      problem = problem_;
      return std::nullopt;
    }
    const auto found = dos_names_.find(host_name);
    if (found == dos_names_.end()) {
      problem = "has no DOS name (its name has no Shift-JIS form)";
      return std::nullopt;
    }
    return found->second;
  }

  // How far below the first entry the chooser lists the file, or nullopt when it is not listed.
  std::optional<int> chooserRow(const std::string& dos_name) {
    if (!rows_) {
      rows_ = listChooserRows();
    }
    if (!dos_name.ends_with(".IMG")) {
      return std::nullopt;
    }
    return filechooser::chooserRowOfFile(*rows_, dos_name);
  }

 private:
  // The chooser's listing of A:\ on a machine of its own: the DOS directory service and the
  // order the chooser sorts it in (directories first, then by name).
  std::vector<filechooser::FileEntry> listChooserRows() const {
    platform::VirtualClock clock;
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', directory_}};
    platform::Machine machine(settings, clock);
    filechooser::DosDirectory dos(machine);
    std::vector<filechooser::FileEntry> entries(filechooser::kMaxEntries);
    int32_t count = 0;
    int32_t status = 0;
    const std::string search = "A:\\*.IMG";
    dos.dosListDir(static_cast<int32_t>(entries.size()),
                   std::span(reinterpret_cast<const uint8_t*>(search.data()), search.size()),
                   entries, count, status);
    entries.resize(static_cast<std::size_t>(std::max(count, 0)));
    filechooser::sortInChooserOrder(entries);
    return entries;
  }

  fs::path directory_;
  std::string problem_;
  platform::DosNameTable table_;
  std::map<std::string, std::string> dos_names_;  // host name to DOS name
  std::optional<std::vector<filechooser::FileEntry>> rows_;
};

}  // namespace

std::string readableDosName(std::string_view name, ShiftJisConverter& converter) {
  std::string text;
  for (std::size_t k = 0; k < name.size(); ++k) {
    const auto byte = static_cast<uint8_t>(name[k]);
    std::optional<std::string> character;
    if (platform::isSjisLead(byte) && k + 1 < name.size()) {
      character = converter.utf8For(byte, static_cast<uint8_t>(name[k + 1]));
      k += character ? 1 : 0;
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      character.emplace();
      appendUtf8(*character, U'\uFF61' + (byte - 0xA1));
    } else if (byte >= 0x20 && byte < 0x7F) {
      character = std::string(1, static_cast<char>(byte));
    }
    if (!character) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      character = hex;
    }
    text += *character;
  }
  return text;
}

namespace {

class Planner {
 public:
  void plan(const Candidate& candidate, BatchPlan& plan) {
    if (const std::string problem = imageProblem(candidate.source); !problem.empty()) {
      plan.problems.push_back({candidate.source, problem});
      return;
    }
    std::error_code error;
    const fs::path real = fs::canonical(candidate.source, error);
    if (error) {
      plan.problems.push_back({candidate.source, error.message()});
      return;
    }
    DirectoryNames& names = directory(real.parent_path());
    std::string problem;
    const auto dos_name = names.dosName(real.filename().string(), problem);
    if (!dos_name) {
      plan.problems.push_back({candidate.source, problem});
      return;
    }
    BatchJob job{candidate.source, candidate.output_stem, real.parent_path(), *dos_name,
                 TypedPath{"A:\\" + *dos_name}};
    if (!typeableDosPath(std::get<TypedPath>(job.choice).dos_path)) {
      const auto row = names.chooserRow(*dos_name);
      if (!row) {
        plan.problems.push_back(
            {candidate.source, "its DOS name " + readableDosName(*dos_name, converter_) +
                                   " cannot be typed into the file chooser, which does not list "
                                   "it among the first " +
                                   std::to_string(filechooser::kMaxEntries) + " entries"});
        return;
      }
      job.choice = ListedEntry{*row};
    }
    plan.jobs.push_back(std::move(job));
  }

 private:
  DirectoryNames& directory(const fs::path& path) {
    auto found = directories_.find(path);
    if (found == directories_.end()) {
      found = directories_.emplace(path, std::make_unique<DirectoryNames>(path)).first;
    }
    return *found->second;
  }

  std::map<fs::path, std::unique_ptr<DirectoryNames>> directories_;
  ShiftJisConverter converter_;
};

}  // namespace

BatchPlan planBatch(const std::vector<fs::path>& inputs, bool recursive) {
  BatchPlan plan;
  std::vector<Candidate> candidates;
  for (const fs::path& input : inputs) {
    std::error_code error;
    if (fs::is_directory(input, error)) {
      const std::size_t first = candidates.size();
      addFolder(input, recursive, candidates, plan.problems);
      std::sort(candidates.begin() + static_cast<std::ptrdiff_t>(first), candidates.end(),
                [](const Candidate& a, const Candidate& b) { return a.source < b.source; });
    } else {
      candidates.push_back({input, input.filename().replace_extension()});
    }
  }
  // Two images must not share an output; the same file named twice is rendered once.
  std::map<fs::path, fs::path> taken;  // output stem to its source
  Planner planner;
  for (const Candidate& candidate : candidates) {
    const auto [at, added] = taken.emplace(candidate.output_stem, candidate.source);
    if (!added) {
      std::error_code error;
      if (!fs::equivalent(at->second, candidate.source, error)) {
        plan.problems.push_back({candidate.source, "would be written to the same file as " +
                                                       at->second.string() + ", which is kept"});
      }
      continue;
    }
    planner.plan(candidate, plan);
  }
  return plan;
}

}  // namespace yomitas::host
