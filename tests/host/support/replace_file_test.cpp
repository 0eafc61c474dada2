// replaceFile puts a whole file under a name or leaves the name as it was: a new name, a name held
// by a file (replaced, its other links untouched), by a symbolic link (the link replaced, never
// followed) or by a directory (refused), a missing folder, a disk that fills up, each with and
// without the flush; on the machine as it is, on a file system that makes no unnamed files and
// without /proc, through which an unnamed file is linked in (and there with copy_file_range
// refused, the copy then made by read and write). Whatever happens, no temporary file
// is left in the folder. The two settings that change the machine run in a child process.
#include "host/support/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/support/host_error.h"
#include "support/read_file.h"
#include "support/small_disk.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::readFile;

// The machine replaceFile runs on: as it is, or changed in a child process of the test so that
// the file system makes no unnamed files (O_TMPFILE refused, as vfat refuses it), /proc is missing
// (an empty tmpfs over it, in a mount namespace of the child's own), or every flush fails.
struct Setting {
  const char* name;
  bool no_unnamed_files = false;
  bool no_proc = false;
  bool failing_flush = false;
  int copy_range_error = 0;  // what copy_file_range fails with, 0 when it works

  bool asIs() const {
    return !no_unnamed_files && !no_proc && !failing_flush && copy_range_error == 0;
  }
};

// What a check found wrong, "" when nothing; one that begins with kSkip could not be made here.
constexpr std::string_view kSkip = "skip: ";

class Findings {
 public:
  void expect(bool holds, const std::string& what) {
    if (!holds) {
      text_ += what + "; ";
    }
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The names in a folder, sorted, each followed by a space: a temporary left behind shows here.
std::string entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  std::string listed;
  for (const auto& name : names) {
    listed += name + " ";
  }
  return listed;
}

unsigned modeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777U : 0U;
}

bool isPlainFile(const fs::path& path) {
  return fs::symlink_status(path).type() == fs::file_type::regular;
}

// The message of the HostError the call throws; empty when it throws none.
std::string refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const HostError& error) {
    return error.what();
  }
  return "";
}

bool namesIt(const std::string& message, const fs::path& path) {
  return message.starts_with("cannot write " + path.string() + ": ");
}

std::string bytesOfSize(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<char>(i * 31 + i / 251);
  }
  return bytes;
}

void writePlain(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Every new file gets the mode the umask gives it, whatever the file it replaces had.
constexpr mode_t kUmask = 027;
constexpr unsigned kNewMode = 0640;

using Check = std::function<std::string(const fs::path& folder, const Setting&, FileSync)>;

std::string aNewName(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  const std::string bytes = bytesOfSize(5000);
  replaceFile(folder / "NEW.png", bytes, sync);
  findings.expect(readFile(folder / "NEW.png") == bytes, "the bytes differ");
  findings.expect(modeOf(folder / "NEW.png") == kNewMode,
                  "mode " + std::to_string(modeOf(folder / "NEW.png")));
  findings.expect(entries(folder) == "NEW.png ", "the folder holds " + entries(folder));
  return findings.text();
}

std::string aFileMadeInPieces(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  std::string expected;
  replaceFile(
      folder / "PIECES",
      [&expected](const WritePiece& write) {
        for (std::size_t size = 0; size < 300; ++size) {
          const std::string piece = bytesOfSize(size % 7 == 0 ? 0 : size);
          expected += piece;
          write(piece);
        }
      },
      sync);
  findings.expect(readFile(folder / "PIECES") == expected, "the bytes are not the pieces in turn");
  findings.expect(entries(folder) == "PIECES ", "the folder holds " + entries(folder));
  return findings.text();
}

std::string aNameHeldByAFileWithASecondLink(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  writePlain(folder / "NAME", "old");
  fs::permissions(folder / "NAME", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_hard_link(folder / "NAME", folder / "OTHER");
  const std::string bytes = bytesOfSize(5000);
  replaceFile(folder / "NAME", bytes, sync);
  findings.expect(readFile(folder / "NAME") == bytes, "the name does not hold the new bytes");
  findings.expect(readFile(folder / "OTHER") == "old", "written through the second link");
  findings.expect(modeOf(folder / "NAME") == kNewMode,
                  "mode " + std::to_string(modeOf(folder / "NAME")));
  findings.expect(entries(folder) == "NAME OTHER ", "the folder holds " + entries(folder));
  return findings.text();
}

std::string aNameHeldBySymbolicLinks(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  writePlain(folder / "TARGET", "target");
  fs::create_symlink("TARGET", folder / "LINK");
  fs::create_symlink("ABSENT", folder / "DANGLING");
  const std::string bytes = bytesOfSize(5000);
  for (const char* name : {"LINK", "DANGLING"}) {
    replaceFile(folder / name, bytes, sync);
    findings.expect(isPlainFile(folder / name), std::string(name) + " is no plain file");
    findings.expect(readFile(folder / name) == bytes, std::string(name) + " lacks the new bytes");
  }
  findings.expect(readFile(folder / "TARGET") == "target", "written through the link");
  findings.expect(entries(folder) == "DANGLING LINK TARGET ",
                  "the folder holds " + entries(folder));
  return findings.text();
}

std::string aNameHeldByADirectory(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  fs::create_directory(folder / "NAME");
  writePlain(folder / "NAME" / "inside", "kept");
  const std::string said = refusal([&] { replaceFile(folder / "NAME", "bytes", sync); });
  findings.expect(namesIt(said, folder / "NAME"), "refused with \"" + said + "\"");
  findings.expect(readFile(folder / "NAME" / "inside") == "kept", "the directory was changed");
  findings.expect(entries(folder) == "NAME ", "the folder holds " + entries(folder));
  return findings.text();
}

std::string aMissingFolder(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  const std::string said = refusal([&] { replaceFile(folder / "ABSENT" / "F", "bytes", sync); });
  findings.expect(namesIt(said, folder / "ABSENT" / "F"), "refused with \"" + said + "\"");
  findings.expect(entries(folder).empty(), "the folder holds " + entries(folder));
  return findings.text();
}

// A disk of 64 KB that holds a file under the name: a file larger than the disk is refused
// everywhere; one of 40 KB fits once, so it is refused only where its bytes are written twice,
// into an unnamed file and then copied into a named one (no /proc to link the first in).
constexpr std::size_t kKilobyte = 1024;

std::string aDiskThatFillsUp(const fs::path& folder, const Setting& setting, FileSync sync) {
  const testing::SmallDisk disk(folder / "disk", 64);
  if (!disk.mounted()) {
    return std::string(kSkip) + disk.error();
  }
  Findings findings;
  const fs::path name = disk.path() / "NAME";
  writePlain(name, "old");
  const std::string too_large =
      refusal([&] { replaceFile(name, bytesOfSize(100 * kKilobyte), sync); });
  findings.expect(namesIt(too_large, name), "100 KB refused with \"" + too_large + "\"");
  findings.expect(readFile(name) == "old", "the name lost its file after 100 KB");
  findings.expect(entries(disk.path()) == "NAME ",
                  "after 100 KB the disk holds " + entries(disk.path()));
  const std::string twice = bytesOfSize(40 * kKilobyte);
  const std::string said = refusal([&] { replaceFile(name, twice, sync); });
  if (setting.no_proc) {
    findings.expect(namesIt(said, name), "40 KB refused with \"" + said + "\"");
    findings.expect(readFile(name) == "old", "the name lost its file after 40 KB");
  } else {
    findings.expect(said.empty(), "40 KB refused: " + said);
    findings.expect(readFile(name) == twice, "the name does not hold the 40 KB");
  }
  findings.expect(entries(disk.path()) == "NAME ",
                  "after 40 KB the disk holds " + entries(disk.path()));
  return findings.text();
}

// A flush that fails refuses the file with kFlushed and leaves the name as it was; without the
// flush nothing asks the disk, and the file takes its name.
std::string aFlushThatFails(const fs::path& folder, const Setting&, FileSync) {
  Findings findings;
  writePlain(folder / "NAME", "old");
  const std::string bytes = bytesOfSize(5000);
  for (const char* name : {"NAME", "NEW"}) {
    const std::string said =
        refusal([&] { replaceFile(folder / name, bytes, FileSync::kFlushed); });
    findings.expect(namesIt(said, folder / name),
                    std::string(name) + " refused with \"" + said + "\"");
  }
  findings.expect(readFile(folder / "NAME") == "old", "the name lost its file");
  findings.expect(entries(folder) == "NAME ", "the folder holds " + entries(folder));
  replaceFile(folder / "NAME", bytes, FileSync::kNone);
  findings.expect(readFile(folder / "NAME") == bytes, "unflushed, the name lacks the new bytes");
  const std::string flushed = refusal([&] { flushDirectory(folder); });
  findings.expect(flushed.starts_with("cannot flush the directory " + folder.string() + ": "),
                  "flushDirectory refused with \"" + flushed + "\"");
  return findings.text();
}

// Runs the check and turns anything it throws into a finding.
std::string guarded(const Check& check, const fs::path& folder, const Setting& setting,
                    FileSync sync) {
  try {
    return check(folder, setting, sync);
  } catch (const std::exception& error) {
    return std::string("threw: ") + error.what();
  }
}

bool writeText(const fs::path& path, std::string_view text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const bool written =
      fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (fd >= 0) {
    ::close(fd);
  }
  return written;
}

// A mount namespace of the process's own, its mounts private to it; in a user namespace of its own
// too where the user may not make one otherwise.
std::string enterMountNamespace() {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWNS) != 0) {
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string(kSkip) + "no mount namespace here: " + std::strerror(errno);
    }
    if (!writeText("/proc/self/setgroups", "deny") ||
        !writeText("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return std::string(kSkip) + "cannot map the user into its namespace";
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string(kSkip) + "cannot make the mounts private: " + std::strerror(errno);
  }
  return "";
}

std::string hideProc() {
#if defined(__SANITIZE_ADDRESS__)
  return std::string(kSkip) +
         "the sanitizers read their options and end their checks through /proc";
#endif
  if (std::string entered = enterMountNamespace(); !entered.empty()) {
    return entered;
  }
  if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    return std::string(kSkip) + "cannot mount over /proc: " + std::strerror(errno);
  }
  return "";
}

#if defined(__x86_64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr uint32_t kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr uint32_t kAuditArch = 0;
#endif

// A system call filter: openat with O_TMPFILE fails as on a file system without unnamed files,
// and fsync and fdatasync fail as a disk that cannot write its cache back makes them fail.
std::string filterCalls(const Setting& setting) {
  if (kAuditArch == 0 || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
    return std::string(kSkip) + "no system call filter for this processor";
  }
  constexpr uint32_t kNumber = offsetof(seccomp_data, nr);
  // The low word of openat's flags.
  constexpr uint32_t kFlags = offsetof(seccomp_data, args) + 2 * sizeof(uint64_t);
  std::vector<sock_filter> program = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
  };
  if (setting.no_unnamed_files) {
    const sock_filter refuse_unnamed[] = {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kFlags),
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_TMPFILE & ~O_DIRECTORY, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, kNumber),
    };
    program.insert(program.end(), std::begin(refuse_unnamed), std::end(refuse_unnamed));
  }
  if (setting.failing_flush) {
    const sock_filter fail_flush[] = {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fsync, 1, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_fdatasync, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
    };
    program.insert(program.end(), std::begin(fail_flush), std::end(fail_flush));
  }
  if (setting.copy_range_error != 0) {
    const sock_filter fail_copy_range[] = {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_copy_file_range, 0, 1),
        BPF_STMT(BPF_RET | BPF_K,
                 SECCOMP_RET_ERRNO | static_cast<uint32_t>(setting.copy_range_error)),
    };
    program.insert(program.end(), std::begin(fail_copy_range), std::end(fail_copy_range));
  }
  program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
      ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
    return std::string(kSkip) + "no system call filter here: " + std::strerror(errno);
  }
  return "";
}

// Changes the child's machine to the setting; "" when done.
std::string enter(const Setting& setting) {
  if (setting.no_proc) {
    if (std::string hidden = hideProc(); !hidden.empty()) {
      return hidden;
    }
  }
  if (setting.no_unnamed_files || setting.failing_flush || setting.copy_range_error != 0) {
    return filterCalls(setting);
  }
  return "";
}

// The check's findings in the setting: in this process as it is, or in a child changed to it.
std::string runIn(const Setting& setting, const fs::path& folder, const Check& check,
                  FileSync sync) {
  if (setting.asIs()) {
    const mode_t previous = ::umask(kUmask);
    std::string found = guarded(check, folder, setting, sync);
    ::umask(previous);
    return found;
  }
  int channel[2] = {-1, -1};
  if (::pipe2(channel, O_CLOEXEC) != 0) {
    return std::string("no pipe: ") + std::strerror(errno);
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::umask(kUmask);
    std::string found = enter(setting);
    if (found.empty()) {
      found = guarded(check, folder, setting, sync);
    }
    const bool told =
        ::write(channel[1], found.data(), found.size()) == static_cast<ssize_t>(found.size());
    ::_exit(told ? 0 : 1);
  }
  ::close(channel[1]);
  std::string found;
  char buffer[4096];
  for (ssize_t got = 0; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    found.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(channel[0]);
  int status = -1;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "the child ended with wait status " + std::to_string(status) + ": " + found;
  }
  return found;
}

// Runs each check in each setting with each flush, in a folder of its own; a setting that cannot
// be made here is left out (and named), and the test skips if none could be made.
void checkAll(const std::vector<Setting>& settings,
              const std::vector<std::pair<const char*, Check>>& checks,
              const std::vector<FileSync>& syncs) {
  std::set<std::string> skipped;
  bool any_made = false;
  for (const Setting& setting : settings) {
    for (const auto& [what, check] : checks) {
      for (const FileSync sync : syncs) {
        const testing::TestFolder folder("yomitas-replace");
        const std::string found = runIn(setting, folder.path(), check, sync);
        if (found.starts_with(kSkip)) {
          skipped.insert(std::string(setting.name).append(": ").append(found));
          continue;
        }
        any_made = true;
        EXPECT_EQ(found, "") << setting.name << ", " << what
                             << (sync == FileSync::kFlushed ? ", flushed" : "");
      }
    }
  }
  std::string left_out;
  for (const std::string& line : skipped) {
    left_out.append(line).append("\n");
  }
  if (!any_made) {
    GTEST_SKIP() << left_out;
  }
  if (!left_out.empty()) {
    std::cout << "left out here:\n" << left_out;
  }
}

TEST(ReplaceFile, TheNameHoldsTheWholeNewFileOrWhatItHeldAndNoTemporaryIsLeft) {
  checkAll({{"as it is"},
            {"no unnamed files", true},
            {"no /proc", false, true},
            {"no /proc, copy_file_range across file systems", false, true, false, EXDEV},
            {"no /proc, copy_file_range refused", false, true, false, EINVAL}},
           {{"a new name", aNewName},
            {"a file made in pieces", aFileMadeInPieces},
            {"a name held by a file with a second link", aNameHeldByAFileWithASecondLink},
            {"a name held by symbolic links", aNameHeldBySymbolicLinks},
            {"a name held by a directory", aNameHeldByADirectory},
            {"a missing folder", aMissingFolder},
            {"a disk that fills up", aDiskThatFillsUp}},
           {FileSync::kNone, FileSync::kFlushed});
}

TEST(ReplaceFile, AFlushThatFailsRefusesTheFileOnlyWhenTheFlushIsAskedFor) {
  checkAll({{"failing flush", false, false, true},
            {"failing flush, no unnamed files", true, false, true},
            {"failing flush, no /proc", false, true, true}},
           {{"a flush that fails", aFlushThatFails}}, {FileSync::kFlushed});
}

// The copy made where the new file cannot be linked in (no /proc) reaches the disk, or says it
// did not: with kFlushed a flush that fails is the copy's failure.
std::string aCopyFlushedOnlyWhenAsked(const fs::path& folder, const Setting&, FileSync) {
  Findings findings;
  const std::string bytes = bytesOfSize(70000);
  writePlain(folder / "FROM", bytes);
  const int from = ::open((folder / "FROM").c_str(), O_RDONLY | O_CLOEXEC);
  for (const FileSync sync : {FileSync::kFlushed, FileSync::kNone}) {
    const fs::path copy = folder / (sync == FileSync::kFlushed ? "FLUSHED" : "UNFLUSHED");
    const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    const int error = copyFile(from, to, sync);
    ::close(to);
    const bool flushed = sync == FileSync::kFlushed;
    findings.expect(error == (flushed ? EIO : 0),
                    copy.filename().string() + " copied with " + std::strerror(error));
    findings.expect(readFile(copy) == bytes, copy.filename().string() + " lacks the bytes");
  }
  ::close(from);
  return findings.text();
}

TEST(ReplaceFile, ACopyIsFlushedWhenAskedByCopyFileRangeOrByReading) {
  checkAll({{"failing flush", false, false, true},
            {"failing flush, copy_file_range refused", false, false, true, EINVAL}},
           {{"a copy", aCopyFlushedOnlyWhenAsked}}, {FileSync::kFlushed});
}

// While its bytes are written, the hidden file holds a lock that another open file of it cannot
// take, as a batch cleaning up after killed runs tries to.
std::string aTemporaryHeldWhileItIsWritten(const fs::path& folder, const Setting&, FileSync sync) {
  Findings findings;
  std::size_t looked_at = 0;
  replaceFile(
      folder / "NAME",
      [&](const WritePiece& write) {
        write("first");
        for (const auto& entry : fs::directory_iterator(folder)) {
          ++looked_at;
          const int fd = ::open(entry.path().c_str(), O_RDONLY | O_CLOEXEC);
          findings.expect(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK,
                          entry.path().filename().string() + " is not held");
          ::close(fd);
        }
      },
      sync);
  findings.expect(looked_at == 1, "the folder held " + std::to_string(looked_at) + " entries");
  return findings.text();
}

// An output named outright (a summary), directly or through a link to a regular file, is flushed
// with its folder when asked: a flush that fails is its failure.
std::string anOutputFileFlushedWhenAsked(const fs::path& folder, const Setting&, FileSync) {
  Findings findings;
  writePlain(folder / "OLD", "old");
  fs::create_symlink("OLD", folder / "LINK");
  for (const char* name : {"NEW", "LINK"}) {
    const std::string said =
        refusal([&] { writeOutputFile(folder / name, "table", FileSync::kFlushed); });
    findings.expect(said.starts_with("cannot "),
                    std::string(name) + " refused with \"" + said + "\"");
  }
  writeOutputFile(folder / "LINK", "table", FileSync::kNone);
  findings.expect(readFile(folder / "OLD") == "table", "the link's file lacks the table");
  return findings.text();
}

TEST(ReplaceFile, ATemporaryFileIsHeldWhileItIsWritten) {
  checkAll({{"no unnamed files", true}}, {{"a temporary", aTemporaryHeldWhileItIsWritten}},
           {FileSync::kNone});
}

TEST(ReplaceFile, AnOutputFileIsFlushedWithItsFolderWhenAsked) {
  checkAll({{"failing flush", false, false, true}},
           {{"an output file", anOutputFileFlushedWhenAsked}}, {FileSync::kFlushed});
}

TEST(ReplaceFile, FlushDirectoryNamesADirectoryItCannotFlush) {
  const testing::TestFolder folder("yomitas-replace");
  EXPECT_NO_THROW(flushDirectory(folder.path()));
  const std::string said = refusal([&] { flushDirectory(folder / "absent"); });
  EXPECT_TRUE(said.starts_with("cannot flush the directory " + (folder / "absent").string() + ": "))
      << said;
}

}  // namespace
}  // namespace yomitas::host
