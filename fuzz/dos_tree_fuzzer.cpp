// A host directory tree built from the input (raw-byte names, subdirectories, regular files of
// any size, symbolic links to places inside, outside and nowhere, FIFOs), mapped as drive A:,
// walked with dosListDir and every listed file opened with dosOpenRW and read; then paths made of
// raw input bytes are opened too. Beyond not crashing or blocking (a FIFO must never be waited
// on) it checks: each listing holds at most what was asked and room allows, every line is a
// well-formed entry ("+" or "-", a name of DOS characters, " <DIR>   " or a date), no file name
// appears twice in one directory, the slots after the count are untouched; no read ever returns
// the bytes of the file kept beside the drive (nothing outside the drive is reached); and every
// host file is unchanged afterwards (the same inode, size and change times, and for a file of a
// few kilobytes the same bytes; a write of any kind moves a file's change time).
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "filechooser/dos_directory.h"
#include "fuzz_input.h"
#include "platform/machine.h"
#include "platform/sjis.h"
#include "reset_after_run.h"
#include "temp_directory.h"

namespace {

namespace fs = std::filesystem;
using yomitas::filechooser::DosDirectory;
using yomitas::filechooser::FileEntry;
using yomitas::fuzz::FuzzInput;
using yomitas::fuzz::recordFile;

constexpr int kMaxNodes = 24;
constexpr int kMaxDepth = 3;
constexpr std::size_t kReadBytes = 4096;
constexpr char kSecret[] = "OUTSIDE THE DRIVE";

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "dos_tree: %s\n", what);
    std::abort();
  }
}

// A host name from raw bytes: no "/" or NUL, never "." or "..", and mostly with an extension
// the listing looks for.
std::string hostName(FuzzInput& in) {
  const uint8_t kind = in.byte();
  std::string name;
  for (const uint8_t b : in.bytes(in.between(1, 14))) {
    name.push_back(b == '/' || b == 0 ? '_' : static_cast<char>(b));
  }
  if (name.empty() || name == "." || name == "..") {
    name = "N" + std::to_string(kind);
  }
  if (kind % 4 == 0) {
    name += ".IMG";
  } else if (kind % 4 == 1) {
    name += ".img";
  }
  return name;
}

// The tree the input describes, under drive/ of base (emptied first), with a secret file beside
// the drive. The base stays the same from input to input, so that one machine serves them all.
class Tree {
 public:
  Tree(FuzzInput& in, const fs::path& base) : base_(base) {
    for (const auto& entry : fs::directory_iterator(base_)) {
      fs::remove_all(entry.path());
    }
    fs::create_directories(drive());
    fs::create_directories(base_ / "outside");
    check(yomitas::fuzz::writeFile(secretPath(), kSecret, std::strlen(kSecret), false),
          "cannot write the file beside the drive");
    std::vector<fs::path> dirs{drive()};
    for (int node = 0; node < kMaxNodes && in.remaining() > 1; ++node) {
      const fs::path parent = dirs[in.byte() % dirs.size()];
      const uint8_t kind = in.byte();
      const fs::path path = parent / hostName(in);
      std::error_code ignored;
      switch (kind % 6) {
        case 0:
          if (dirs.size() < 8 && fs::create_directory(path, ignored)) {
            dirs.push_back(path);
          }
          break;
        case 1:
        case 2: {
          // Sizes from nothing up to several times an image; the rest reads as zeros. Only a
          // free name is taken: opening a FIFO made earlier under this name would wait for a
          // reader, and a link would lead the write out of the tree.
          const std::string text = "file " + std::to_string(node) + "\n";
          const std::size_t bytes = std::size_t{in.word()} * static_cast<std::size_t>(kind >> 3);
          yomitas::fuzz::writeFile(path, text.data(), text.size(), false, bytes);
          break;
        }
        case 3:
          fs::create_symlink(linkTarget(in, parent), path, ignored);
          break;
        case 4:
          mkfifo(path.c_str(), 0644);
          break;
        default:
          fs::create_directory_symlink(kind & 0x40 ? fs::path("..") : secretPath().parent_path(),
                                       path, ignored);
          break;
      }
    }
    for (const auto& entry : fs::recursive_directory_iterator(base_)) {
      std::error_code error;
      if (fs::is_regular_file(entry.symlink_status(error))) {
        files_.emplace_back(entry.path(), recordFile(entry.path()));
      }
    }
  }

  fs::path drive() const { return base_ / "drive"; }
  fs::path secretPath() const { return base_ / "outside" / "SECRET.IMG"; }

  bool unchanged() const {
    return std::all_of(files_.begin(), files_.end(),
                       [](const auto& file) { return recordFile(file.first) == file.second; });
  }

 private:
  fs::path linkTarget(FuzzInput& in, const fs::path& parent) const {
    switch (in.byte() % 6) {
      case 0:
        return secretPath();  // absolute, outside
      case 1:
        // relative, outside; worked out from the names alone (the tree holds no links above it)
        return secretPath().lexically_relative(parent);
      case 2:
        return ".";
      case 3:
        return "nowhere";
      case 4:
        return "self-loop";
      default: {
        const auto raw = in.bytes(in.between(1, 20));
        std::string target(raw.begin(), raw.end());
        std::replace(target.begin(), target.end(), '\0', '_');
        return target.empty() ? fs::path("x") : fs::path(target);
      }
    }
  }

  fs::path base_;
  std::vector<std::pair<fs::path, yomitas::fuzz::FileRecord>> files_;
};

bool wellFormed(const FileEntry& line) {
  if (line[0] != '+' && line[0] != '-') {
    return false;
  }
  const bool dir = line[0] == '+';
  for (std::size_t i = 1; i < 9; ++i) {
    // A host name in UTF-8 comes as Shift-JIS pairs, whose trail byte may be any of 40h-FCh
    // (a lower-case letter or a backslash among them): the checks apply to single bytes only.
    if (yomitas::platform::isSjisLead(line[i]) && i + 1 < 9) {
      ++i;
      continue;
    }
    // Names come upper case; "." only in the parent's line.
    if ((line[i] >= 'a' && line[i] <= 'z') || line[i] < 0x20 || line[i] == '\\' ||
        (line[i] == '.' && !dir)) {
      return false;
    }
  }
  // The information column and the blank that pads the line.
  const std::string info(line.begin() + 9, line.end() - 1);
  if (line[18] != ' ') {
    return false;
  }
  if (dir) {
    return info == " <DIR>   ";
  }
  return info[0] == ' ' && info[3] == '-' && info[6] == '-' &&
         std::all_of(info.begin() + 1, info.end(),
                     [](char c) { return c == '-' || (c >= '0' && c <= '9'); });
}

class Walker {
 public:
  Walker(yomitas::platform::Machine& machine, DosDirectory& directory, FuzzInput& in)
      : machine_(machine), directory_(directory), in_(in) {}

  void walk(const std::string& dir, int depth) {
    std::array<FileEntry, 40> entries;
    FileEntry sentinel;
    sentinel.fill('?');
    entries.fill(sentinel);
    const int32_t max = static_cast<int32_t>(in_.byte() % 48);
    const std::string search = dir + "\\*.IMG";
    int32_t count = -1;
    int32_t status = -1;
    directory_.dosListDir(max,
                          std::span(reinterpret_cast<const uint8_t*>(search.data()), search.size()),
                          entries, count, status);
    check(count >= 0 && count <= max && count <= static_cast<int32_t>(entries.size()),
          "more entries than asked for");
    check(std::all_of(entries.begin() + count, entries.end(),
                      [&](const FileEntry& e) { return e == sentinel; }),
          "a slot after the count was written");
    std::set<FileEntry> files;
    for (int32_t i = 0; i < count; ++i) {
      const FileEntry& line = entries[static_cast<std::size_t>(i)];
      check(wellFormed(line), "a malformed entry");
      std::string name;
      for (std::size_t k = 1; k < 9 && line[k] != ' '; ++k) {
        name.push_back(static_cast<char>(line[k]));
      }
      if (line[0] == '-') {
        check(files.insert(line).second, "a file listed twice");
        open(dir + "\\" + name + ".IMG");
      } else if (name != ".." && depth < kMaxDepth) {
        walk(dir + "\\" + name, depth + 1);
      }
    }
  }

  void open(const std::string& path) {
    open(std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
  }

  void open(std::span<const uint8_t> path) {
    int32_t handle = 0;
    int32_t status = 0;
    directory_.dosOpenRW(path, handle, status);
    if (status != 0) {
      return;
    }
    std::array<uint8_t, kReadBytes> bytes{};
    uint16_t count = 0;
    machine_.dos().read(static_cast<uint16_t>(handle), bytes, count);
    const std::string_view secret(kSecret);
    check(std::search(bytes.begin(), bytes.begin() + count, secret.begin(), secret.end()) ==
              bytes.begin() + count,
          "a file outside the drive was read");
    directory_.dosClose(handle, status);
    check(status == 0, "a handle that opened did not close");
  }

 private:
  yomitas::platform::Machine& machine_;
  DosDirectory& directory_;
  FuzzInput& in_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // One machine over one base directory for every input; it is reset while this input's tree
  // still stands.
  static const yomitas::fuzz::TempDirectory base;
  FuzzInput in(data, size);
  const Tree tree(in, base.path());
  static yomitas::platform::VirtualClock clock;
  static yomitas::platform::Machine machine(
      yomitas::platform::MachineSettings{{yomitas::platform::DriveMapping{'A', tree.drive()}}},
      clock);
  const yomitas::fuzz::ResetAfterRun reset(machine);
  clock = {};
  DosDirectory directory(machine);
  Walker walker(machine, directory, in);
  walker.walk("A:", 0);
  // Whatever is left: paths as the user could type them ("..", other drives, long names).
  while (!in.empty()) {
    std::string path = "A:\\";
    const auto raw = in.bytes(in.between(1, 90));
    path.append(raw.begin(), raw.end());
    walker.open(path);
  }
  check(tree.unchanged(), "a host file changed");
  return 0;
}
