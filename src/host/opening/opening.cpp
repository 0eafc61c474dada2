#include "host/opening/opening.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <span>

#include "filechooser/dos_directory.h"
#include "filechooser/file_chooser.h"
#include "filechooser/file_entry.h"
#include "host/keys/named_keys.h"
#include "host/support/shift_jis.h"
#include "platform/clock.h"
#include "platform/dos_host.h"
#include "platform/dos_names.h"
#include "platform/dos_path.h"
#include "platform/sjis.h"
#include "ui/field_types.h"
#include "viewer/viewer_state.h"
#include "viewer/viewer_texts.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
namespace dos_error = platform::dos_error;

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// A Shift-JIS text as UTF-8 for a message; a byte that does not convert is shown as "?".
std::string readable(std::string_view sjis) {
  ShiftJisConverter converter;
  std::string text;
  for (std::size_t k = 0; k < sjis.size(); ++k) {
    const auto byte = static_cast<uint8_t>(sjis[k]);
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else if (platform::isSjisLead(byte) && k + 1 < sjis.size()) {
      text += converter.utf8For(byte, static_cast<uint8_t>(sjis[++k])).value_or("?");
    } else if (byte >= 0xA1 && byte <= 0xDF) {
      appendUtf8(text, U'\uFF61' + (byte - 0xA1));
    } else {
      text += '?';
    }
  }
  return text;
}

// Where the chooser starts, derived as the program derives it: the base directory of its path
// and "\ECHODATA\", cut to the program's 50-byte field.
struct DataDirectory {
  std::string dos_text;  // as the program holds it, "A:\ECHODATA\"
  char letter = 'A';
  std::vector<std::string> at;  // DOS names below the drive's root
};

DataDirectory dataDirectory(filechooser::DosDirectory& dos, platform::DosFileSystem& files,
                            const std::string& program_path) {
  std::array<uint8_t, viewer::kPathBytes> base{};
  base.fill(' ');
  int32_t length = 0;
  dos.dosBaseDir(bytesOf(program_path), base, length);
  DataDirectory data;
  data.dos_text.assign(base.begin(), base.begin() + std::clamp<int32_t>(length, 0, 50));
  const auto tail = viewer::kDataSubdirectory.view();
  data.dos_text.append(tail.begin(), tail.end());
  data.dos_text.resize(std::min(data.dos_text.size(), viewer::kPathBytes));
  const auto path =
      platform::parseDosPath(bytesOf(data.dos_text), platform::DosFileSystem::kMaxPath);
  data.letter =
      static_cast<char>('A' + (path && path->drive ? *path->drive : files.currentDrive()));
  if (path) {
    data.at = path->components;
    if (!data.at.empty() && data.at.back().empty()) {
      data.at.pop_back();
    }
  }
  return data;
}

// The chooser's entries for the data directory: what dosListDir lists of it, every one of them
// however many there are, sorted as the chooser sorts them. status is the listing's.
std::vector<filechooser::FileEntry> chooserEntries(filechooser::DosDirectory& dos,
                                                   const DataDirectory& data, int32_t& status) {
  const std::string search = data.dos_text + "*.IMG";
  std::vector<filechooser::FileEntry> entries(filechooser::kMaxEntries + 1);
  int32_t count = 0;
  for (;;) {
    dos.dosListDir(static_cast<int32_t>(entries.size()), bytesOf(search), entries, count, status);
    if (static_cast<std::size_t>(count) < entries.size()) {
      break;
    }
    entries.resize(entries.size() * 2);
  }
  entries.resize(static_cast<std::size_t>(std::max(count, 0)));
  return entries;
}

// The DOS name the DOS layer gives a host entry of folder: names are given from the folder's set
// of names alone, so a table of our own gives the same one. Links that lead out of the folder or
// nowhere have none, as on the drive.
std::optional<std::string> dosNameIn(const fs::path& folder, const std::string& host_name) {
  const std::string root = fs::canonical(folder).string();
  platform::HostDirectoryReader reader(root);
  std::vector<std::string> names;
  std::string name;
  unsigned char type = DT_UNKNOWN;
  while (reader.next(name, type)) {
    if ((type == DT_LNK || type == DT_UNKNOWN) &&
        platform::classifyHostEntry(reader.fd(), root, name, root).kind ==
            platform::HostKind::kAbsent) {
      continue;
    }
    names.push_back(name);
  }
  platform::DosNameTable table;
  platform::HostNameConverter converter;
  for (const auto& listed : table.update(std::move(names), converter)) {
    if (*listed.host == host_name) {
      return std::string(listed.dosName());
    }
  }
  return std::nullopt;
}

FeedKey key(uint8_t scan) {
  const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                  [scan](const NamedKey& k) { return k.scan == scan; });
  return {scan, named->character};
}

// The keys that read the file from the menu at start: item 1 opens the chooser in the data
// directory; there the file's path is typed into the name field (HOME clears it) when the field
// takes it, or else its row is walked down to; RETURN reads it.
std::vector<FeedStep> keysChoosing(const DataDirectory& data, const std::string& dos_name,
                                   std::vector<filechooser::FileEntry> entries,
                                   const std::string& shown_name) {
  namespace scan = platform::scan;
  const std::string typed = data.dos_text + dos_name;
  const bool typeable = typed.size() <= filechooser::kLastPathBytes &&
                        std::all_of(typed.begin(), typed.end(), [](char c) {
                          return ui::kFileNameFieldBytes.find(c) != std::string_view::npos;
                        });
  if (typeable) {
    return {key(scan::kReturn), key(scan::kHome), FeedText{{typed.begin(), typed.end()}},
            key(scan::kReturn)};
  }
  // The chooser keeps the first 300 entries DOS gives and sorts those.
  entries.resize(std::min(entries.size(), filechooser::kMaxEntries));
  filechooser::sortInChooserOrder(entries);
  const std::optional<int> row = filechooser::chooserRowOfFile(entries, dos_name);
  if (!row) {
    // As the batch commands say it of a file they cannot choose.
    throw OpeningError(shown_name + ": its DOS name " + readable(dos_name) +
                       " cannot be typed into the file chooser, which does not list it among the "
                       "first " +
                       std::to_string(filechooser::kMaxEntries) + " entries");
  }
  std::vector<FeedStep> keys{key(scan::kReturn)};
  keys.insert(keys.end(), static_cast<std::size_t>(*row), key(scan::kDown));
  keys.emplace_back(key(scan::kReturn));
  return keys;
}

void mountOver(platform::Machine& machine, const DataDirectory& data,
               const platform::DirectoryMount& mount) {
  try {
    machine.dos().mount(mount);
  } catch (const std::invalid_argument&) {
    throw OpeningError(mount.directory.string() + ": cannot be shown as the program's data " +
                       "directory " + readable(data.dos_text) + ": drive " + data.letter +
                       ": is not mapped (--drive, --program)");
  }
}

}  // namespace

Opening prepareOpening(const platform::MachineSettings& settings, const std::string& program_path,
                       const std::optional<fs::path>& path, std::ostream& err) {
  Opening opening{settings, {}};
  platform::VirtualClock clock;
  platform::Machine machine(settings, clock);
  filechooser::DosDirectory dos(machine);
  const DataDirectory data = dataDirectory(dos, machine.dos(), program_path);
  std::optional<std::string> file_name;
  if (path) {
    std::error_code error;
    fs::path folder = *path;
    if (!fs::is_directory(*path, error)) {
      folder = path->has_parent_path() ? path->parent_path() : fs::path(".");
      file_name = path->filename().string();
    }
    const platform::DirectoryMount mount{data.letter, data.at, fs::absolute(folder)};
    mountOver(machine, data, mount);
    opening.machine.mounts.push_back(mount);
  }
  int32_t status = 0;
  std::vector<filechooser::FileEntry> entries = chooserEntries(dos, data, status);
  const std::string where = readable(data.dos_text);
  if (status == dos_error::kPathNotFound || status == dos_error::kInvalidDrive) {
    if (path) {
      throw OpeningError(path->string() + ": cannot be shown as the program's data directory " +
                         where + ": the directory above it is not on drive " + data.letter +
                         ": (--drive, --program)");
    }
    err << "yomitas: the program's data directory " << where << " (\\ECHODATA\\ below its "
        << "directory, --program) does not exist, so the chooser starts in the drive list; "
        << "to open a folder of images directly: yomitas FOLDER\n";
  } else if (entries.size() > filechooser::kMaxEntries) {
    err << "yomitas: " << where
        << (path ? " (" + opening.machine.mounts.back().directory.string() + ")" : "") << " holds "
        << entries.size() << " entries the chooser lists (\"..\", folders and .IMG files);"
        << " it shows the first " << filechooser::kMaxEntries << "\n";
  }
  if (file_name) {
    const std::optional<std::string> dos_name =
        dosNameIn(opening.machine.mounts.back().directory, *file_name);
    if (!dos_name) {
      throw OpeningError(path->string() +
                         ": the program does not see it in its folder (a link leading out of "
                         "the folder is not followed)");
    }
    opening.keys = keysChoosing(data, *dos_name, std::move(entries), path->string());
  }
  return opening;
}

}  // namespace yomitas::host
