#include "host/batch/batch_plan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "filechooser/dos_directory.h"
#include "filechooser/file_chooser.h"
#include "host/batch/resolved_folders.h"
#include "host/support/shift_jis.h"
#include "platform/clock.h"
#include "platform/dos_folder_names.h"
#include "platform/dos_host.h"
#include "platform/dos_names.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "viewer/count_image.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

// Whether a name's extension (as std::filesystem::path::extension() finds it: from the last dot,
// unless that dot starts the name) is .IMG in any case.
bool hasImageExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot != 4) {
    return false;
  }
  return std::toupper(static_cast<unsigned char>(name[dot + 1])) == 'I' &&
         std::toupper(static_cast<unsigned char>(name[dot + 2])) == 'M' &&
         std::toupper(static_cast<unsigned char>(name[dot + 3])) == 'G';
}

// A folder's entries as readdir gives them, without "." and "..", as std::filesystem's
// directory_iterator gives them, but without a path made for every entry.
class FolderEntries {
 public:
  explicit FolderEntries(const fs::path& folder) : dir_(::opendir(folder.c_str())) {
    if (dir_ == nullptr) {
      error_.assign(errno, std::generic_category());
    }
  }
  ~FolderEntries() {
    if (dir_ != nullptr) {
      ::closedir(dir_);
    }
  }
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  // The next entry, or nullptr at the end or on an error (then error() says which).
  const struct dirent* next() {
    while (dir_ != nullptr) {
      errno = 0;
      const struct dirent* entry = ::readdir(dir_);
      if (entry == nullptr) {
        if (errno != 0) {
          error_.assign(errno, std::generic_category());
        }
        return nullptr;
      }
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") {
        return entry;
      }
    }
    return nullptr;
  }

  const std::error_code& error() const { return error_; }

 private:
  DIR* dir_;
  std::error_code error_;
};

// Whether an entry is a directory (through a link too) and whether it is a link, as
// std::filesystem::directory_entry tells them: from the entry's type when readdir gives one.
struct EntryKind {
  bool directory = false;
  bool link = false;
};

EntryKind entryKind(const std::string& path, unsigned char type) {
  struct stat info {};
  switch (type) {
    case DT_DIR:
      return {true, false};
    case DT_LNK:
      return {::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode), true};
    case DT_UNKNOWN:
      if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return {};
      }
      return {true, ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)};
    default:
      return {};
  }
}

// Held as texts until planned, which makes each path once: a path made or moved costs more than
// a string.
struct Candidate {
  std::string source;
  std::string output_stem;
  // The path below the folder named, its parts joined by NUL, which sorts below every byte of a
  // name: comparing two keys as strings orders them as comparing the paths part by part does,
  // without splitting either into parts.
  std::string order;
};

// A folder's identity on the host, whatever path reaches it.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  // clang-tidy 14 reads the defaulted comparison as a comparison with a literal 0.
  auto operator<=>(const FolderId&) const = default;  // NOLINT(modernize-use-nullptr)
};

// Whether `inner` is `outer` or a path below it, part by part: a sibling whose name only starts
// with the last part of `outer` is not below it.
bool within(const fs::path& inner, const fs::path& outer) {
  auto part = inner.begin();
  for (const auto& outer_part : outer) {
    if (outer_part.empty()) {
      continue;  // the empty last part of a path ending in a separator
    }
    if (part == inner.end() || *part != outer_part) {
      return false;
    }
    ++part;
  }
  return true;
}

// The walk of one folder named: its entries, and with recursive its subfolders', each folder read
// once. A link to a folder is followed only when the folder it leads to is inside the folder
// named. Subfolders reached through a link are walked after every folder reached without one, so
// that a link into the tree is the one noted as already walked, whatever the names' order.
class FolderWalk {
 public:
  FolderWalk(const fs::path& top, bool recursive, std::vector<Candidate>& found, BatchPlan& plan)
      : top_(top), recursive_(recursive), found_(found), plan_(plan) {
    std::error_code error;
    resolved_top_ = fs::canonical(top_, error);
  }

  void run(const std::function<bool()>& stopped) {
    std::vector<fs::path> folders = {top_};  // the next is taken from the back
    std::deque<fs::path> links;              // in the order they were found
    while (!folders.empty() || !links.empty()) {
      if (stopped && stopped()) {
        return;
      }
      const bool through_link = folders.empty();
      fs::path folder;
      if (through_link) {
        folder = std::move(links.front());
        links.pop_front();
      } else {
        folder = std::move(folders.back());
        folders.pop_back();
      }
      read(folder, through_link, folders, links);
    }
  }

 private:
  void read(const fs::path& folder, bool through_link, std::vector<fs::path>& folders,
            std::deque<fs::path>& links) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
      plan_.folder_problems.push_back(
          {folder, std::string("cannot be read: ") + std::strerror(errno)});
      return;
    }
    if (through_link && !leadsInside(folder)) {
      plan_.notes.push_back({folder, "a link that leads out of " + top_.string() +
                                         ": not followed (only folders inside it are walked)"});
      return;
    }
    const auto [at, added] = visited_.emplace(FolderId{info.st_dev, info.st_ino}, folder);
    if (!added) {
      plan_.notes.push_back(
          {folder, std::string(through_link ? "a link to" : "the same folder as") + " " +
                       at->second.string() + ", which is walked once: not followed again"});
      return;
    }
    std::vector<fs::path> subfolders;
    std::vector<fs::path> linked;
    // A file of the folder named is its own name below it; below that, its path from there.
    const bool top = folder.native() == top_.native();
    FolderEntries entries(folder);
    while (const struct dirent* entry = entries.next()) {
      const std::string_view name = entry->d_name;
      std::string path = joinedPath(folder.native(), name);
      if (recursive_) {
        const EntryKind kind = entryKind(path, entry->d_type);
        if (kind.directory) {
          (kind.link ? linked : subfolders).emplace_back(path);
        }
      }
      if (!hasImageExtension(name)) {
        continue;
      }
      if (top) {
        found_.push_back(
            {std::move(path), std::string(name.substr(0, name.size() - 4)), std::string(name)});
        continue;
      }
      fs::path below = fs::path(path).lexically_relative(top_);
      std::string order = below.native();
      std::replace(order.begin(), order.end(), '/', '\0');
      found_.push_back({std::move(path), below.replace_extension().native(), std::move(order)});
    }
    const std::error_code& error = entries.error();
    if (error) {
      plan_.folder_problems.push_back({folder, "cannot be read: " + error.message()});
    }
    // Taken from the back: the first name is walked first.
    std::sort(subfolders.begin(), subfolders.end(), std::greater<>());
    folders.insert(folders.end(), subfolders.begin(), subfolders.end());
    std::sort(linked.begin(), linked.end());
    links.insert(links.end(), linked.begin(), linked.end());
  }

  // Whether the link's folder, every link on the way resolved, is inside the folder named.
  bool leadsInside(const fs::path& link) const {
    std::error_code error;
    const fs::path resolved = fs::canonical(link, error);
    return !error && !resolved_top_.empty() && within(resolved, resolved_top_);
  }

  fs::path top_;
  fs::path resolved_top_;  // with every link resolved; empty when it cannot be
  bool recursive_;
  std::vector<Candidate>& found_;
  BatchPlan& plan_;
  std::map<FolderId, fs::path> visited_;  // to the path it was first read by
};

// Whether an open of the file for reading would be let through (permissions, access lists),
// without opening it: its owner (user is the effective user) reads by the owner's bits alone,
// which info has; anyone else asks.
bool readable(const std::string& file, const struct stat& info, uid_t user) {
  if (user == info.st_uid && (info.st_mode & S_IRUSR) != 0) {
    return true;
  }
  return ::faccessat(AT_FDCWD, file.c_str(), R_OK, AT_EACCESS) == 0;
}

// Why the file (info: what stat says of it) cannot be an image for the viewer, as the DOS layer
// would find it; empty when it can be. note says what is read of a longer file.
std::string imageProblem(const std::string& file, const struct stat& info, uid_t user,
                         std::string& note) {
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
  if (!readable(file, info, user)) {
    return std::string("cannot be read: ") + std::strerror(errno);
  }
  if (info.st_size == 0) {
    return "is empty";
  }
  if (info.st_size < static_cast<off_t>(viewer::kImageBytes)) {
    return "is short: " + std::to_string(info.st_size) + " of the image's " +
           std::to_string(viewer::kImageBytes) + " bytes";
  }
  if (info.st_size > static_cast<off_t>(viewer::kImageBytes)) {
    note = "is " + std::to_string(info.st_size) + " bytes long: only its first " +
           std::to_string(viewer::kImageBytes) + " are read, as the viewer reads them";
  }
  return {};
}

// One host directory as drive A: sees it: the DOS names the DOS layer gives its entries (the
// same names for the same entries, since names are given from the set of names alone), and the
// chooser's sorted list of A:\*.IMG.
class DirectoryNames {
 public:
  explicit DirectoryNames(const fs::path& directory) : directory_(directory) {
    int error = 0;
    names_ = platform::DosFolderNames::read(directory, error);
    if (!names_) {
      problem_ = std::string("its folder cannot be read: ") + std::strerror(error);
    }
  }

  const fs::path& path() const { return directory_; }
  // The folder's DOS names, which every machine of the batch shows its drive A: with.
  const std::shared_ptr<const platform::DosFolderNames>& names() const { return names_; }

  // The DOS name, or the reason there is none.
  std::optional<std::string> dosName(const std::string& host_name, std::string& problem) const {
    if (!problem_.empty()) {
      problem = problem_;
      return std::nullopt;
    }
    const auto found = names_->dosName(host_name);
    if (!found) {
      problem = "has no DOS name (its name has no Shift-JIS form)";
      return std::nullopt;
    }
    return std::string(*found);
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
    settings.drives = {platform::DriveMapping{'A', directory_, names_}};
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
  std::shared_ptr<const platform::DosFolderNames> names_;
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

// What the file system says of a candidate: why it cannot be an image (or a note on it), and
// where it really is, with every link and ".." resolved as std::filesystem::canonical gives it,
// from its folder resolved once for all its files. One lstat serves as the stat of a file that
// is no link.
struct Checked {
  FileIds ids;
  std::string problem;
  std::string note;
  std::string folder;  // the real folder's path
  std::string name;    // the real name in it
};

// user: the effective user, asked once for the whole plan.
Checked check(const Candidate& candidate, ResolvedFolders& folders, uid_t user) {
  Checked checked;
  const std::string& file = candidate.source;
  struct stat info {};
  const bool named = ::lstat(file.c_str(), &info) == 0;
  const bool link = named && S_ISLNK(info.st_mode);
  checked.ids = {named, link, {info.st_dev, info.st_ino}, std::nullopt};
  if ((!named || link) && ::stat(file.c_str(), &info) != 0) {
    checked.problem = std::strerror(errno);
    return checked;
  }
  if (link) {
    checked.ids.target = std::pair{info.st_dev, info.st_ino};
  }
  checked.problem = imageProblem(file, info, user, checked.note);
  if (!checked.problem.empty()) {
    return checked;
  }
  // A name that is "." or "..", and a link, only the whole path resolved tells.
  const auto parts = pathParts(file);
  if (link || !parts) {
    std::error_code error;
    const fs::path real = fs::canonical(fs::path(file), error);
    if (error) {
      checked.problem = error.message();
      return checked;
    }
    checked.folder = real.parent_path().native();
    checked.name = real.filename().native();
  } else {
    checked.folder = folders.folderText(parts->folder);
    checked.name = parts->name;
  }
  return checked;
}

class Planner {
 public:
  explicit Planner(OutputNaming naming) : naming_(naming) {}

  void plan(const Candidate& candidate, const Checked& checked, BatchPlan& plan) {
    if (!checked.problem.empty()) {
      plan.problems.push_back({candidate.source, checked.problem});
      return;
    }
    const std::string& note = checked.note;
    // Per folder, no output name tells a file named twice: where it really is does.
    if (naming_ == OutputNaming::kPerFolder &&
        !planned_.insert(joinedPath(checked.folder, checked.name)).second) {
      return;
    }
    DirectoryNames& names = directory(checked.folder);
    std::string problem;
    const auto dos_name = names.dosName(checked.name, problem);
    if (!dos_name) {
      plan.problems.push_back({candidate.source, problem});
      return;
    }
    ImageChoice choice = TypedPath{"A:\\" + *dos_name};
    if (!typeableDosPath(std::get<TypedPath>(choice).dos_path)) {
      const auto row = names.chooserRow(*dos_name);
      if (!row) {
        plan.problems.push_back(
            {candidate.source, "its DOS name " + readableDosName(*dos_name, converter_) +
                                   " cannot be typed into the file chooser, which does not list "
                                   "it among the first " +
                                   std::to_string(filechooser::kMaxEntries) + " entries"});
        return;
      }
      choice = ListedEntry{*row};
    }
    if (!note.empty()) {
      plan.notes.push_back({candidate.source, note});
    }
    plan.jobs.push_back(BatchJob{fs::path(candidate.source), fs::path(candidate.output_stem),
                                 names.path(), names.names(), *dos_name, std::move(choice)});
  }

 private:
  DirectoryNames& directory(const std::string& path) {
    if (last_ != nullptr && last_path_ == path) {
      return *last_;
    }
    auto found = directories_.find(path);
    if (found == directories_.end()) {
      found = directories_.emplace(path, std::make_unique<DirectoryNames>(path)).first;
    }
    last_path_ = path;
    last_ = found->second.get();
    return *last_;
  }

  OutputNaming naming_;
  std::unordered_set<std::string> planned_;  // per folder: the real paths of the files planned
  // By the real folder's path, which has one spelling.
  TextMap<std::unique_ptr<DirectoryNames>> directories_;
  std::string last_path_;  // the folder of the last image planned, most often the next one's
  DirectoryNames* last_ = nullptr;
  ShiftJisConverter converter_;
};

}  // namespace

BatchPlan planBatch(const std::vector<fs::path>& inputs, bool recursive,
                    const std::function<bool()>& stopped, OutputNaming naming) {
  BatchPlan plan;
  std::vector<Candidate> candidates;
  // The candidates' places in the order they are planned in: a folder's sorted, which leaves
  // the candidates themselves where they are.
  std::vector<std::size_t> sequence;
  for (const fs::path& input : inputs) {
    std::error_code error;
    const std::size_t first = candidates.size();
    if (fs::is_directory(input, error)) {
      FolderWalk(input, recursive, candidates, plan).run(stopped);
    } else {
      candidates.push_back({input.native(), input.filename().replace_extension().native(), {}});
    }
    for (std::size_t k = first; k < candidates.size(); ++k) {
      sequence.push_back(k);
    }
    std::sort(sequence.begin() + static_cast<std::ptrdiff_t>(first), sequence.end(),
              [&candidates](std::size_t a, std::size_t b) {
                return candidates[a].order < candidates[b].order;
              });
  }
  // Two images must not share an output; the same file named twice is rendered once.
  struct InOrder {
    const Candidate* candidate;
    std::size_t input;   // its place in plan.inputs
    std::string shared;  // why it is set aside: its output is another's; else empty
  };
  // Output stem to the first candidate with it.
  std::unordered_map<std::string_view, const Candidate*> taken;
  std::vector<InOrder> order;
  order.reserve(candidates.size());
  plan.inputs.reserve(candidates.size());
  for (const std::size_t k : sequence) {
    const Candidate& candidate = candidates[k];
    plan.inputs.emplace_back(candidate.source);
    if (naming == OutputNaming::kPerFolder) {
      order.push_back({&candidate, plan.inputs.size() - 1, {}});
      continue;
    }
    const auto [at, added] = taken.emplace(candidate.output_stem, &candidate);
    if (added) {
      order.push_back({&candidate, plan.inputs.size() - 1, {}});
      continue;
    }
    std::error_code error;
    const std::string& kept = at->second->source;
    if (!fs::equivalent(fs::path(kept), fs::path(candidate.source), error)) {
      order.push_back({&candidate, plan.inputs.size() - 1,
                       "would be written to the same file as " + kept + ", which is kept"});
    }
  }
  ResolvedFolders folders;
  Planner planner(naming);
  plan.jobs.reserve(order.size());
  plan.input_ids.resize(plan.inputs.size());
  const uid_t user = ::geteuid();
  for (const InOrder& next : order) {
    if (!next.shared.empty()) {
      plan.problems.push_back({next.candidate->source, next.shared});
    } else {
      const Checked checked = check(*next.candidate, folders, user);
      plan.input_ids[next.input] = checked.ids;
      planner.plan(*next.candidate, checked, plan);
    }
  }
  return plan;
}

}  // namespace yomitas::host
