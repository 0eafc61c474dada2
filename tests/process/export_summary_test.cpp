// The summary is an output like any other: refused before anything is written when it would be
// written over a file the run reads (an image, one set aside, through a link) or over one it
// writes (an image's output, a stack's frame map, the DICOMDIR); a FIFO, a socket or a device
// given as the summary is written into and stays what it was; a link is followed only to a
// regular file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "support/export_command.h"
#include "support/read_file.h"
#include "support/test_folder.h"

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using yomitas::testing::exportRun;
using yomitas::testing::Outcome;
using yomitas::testing::TestFolder;

constexpr std::string_view kHeader = "path,dos_name,";

void image(const fs::path& at) {
  fs::create_directories(at.parent_path());
  std::ofstream(at, std::ios::binary) << std::string(65536, '\x07');
}

// Each case's arguments have its folder's path for @; the file at its summary path, when there
// is one, is checked to be as it was, and OUT to hold no image's output.
TEST(ExportSummary, OverAnInputOrAnOutputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::string arguments;
    const char* held;  // the file the summary would replace, under @
  };
  const Case cases[] = {
      {"an image set aside by a name clash", "--format png --summary @/b/X.IMG --out @/out @/a @/b",
       "b/X.IMG"},
      {"an image through a link", "--format png --summary @/link.csv --out @/out @/a", "a/X.IMG"},
      {"an image's output", "--format csv --summary @/out/X.csv --out @/out @/a", nullptr},
      {"an image's output by a relative name",
       "--format csv --summary out/../out/X.csv --out @/out @/a", nullptr},
      {"a stack's frame map",
       "--format nifti --stack --summary @/out/a.nii.gz.frames.csv --out @/out @/a", nullptr},
      {"the DICOMDIR",
       "--format dicom --dicomdir --patient-id P1 --summary @/out/DICOMDIR --out @/out @/a",
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder folder("yomitas-summary");
    image(folder / "a" / "X.IMG");
    image(folder / "a" / "Y.IMG");
    image(folder / "b" / "X.IMG");
    fs::create_symlink(folder / "a" / "X.IMG", folder / "link.csv");
    std::string arguments = c.arguments;
    for (std::size_t at; (at = arguments.find('@')) != std::string::npos;) {
      arguments.replace(at, 1, folder.path().string());
    }
    const Outcome run = exportRun(arguments, "cd " + folder.path().string() + " && ");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(" would be written over the "), std::string::npos) << run.output;
    if (c.held != nullptr) {
      EXPECT_EQ(testing::readFile(folder / c.held), std::string(65536, '\x07'));
    }
    std::size_t written = 0;
    if (fs::exists(folder / "out")) {
      written = static_cast<std::size_t>(std::distance(fs::directory_iterator(folder / "out"), {}));
    }
    EXPECT_EQ(written, 0u) << "nothing written";
  }
}

// What a reader of the FIFO or socket made at path gets from run. The reader is there before run
// starts and reads once it is done, a table that fits in the pipe's or socket's buffer, so that
// run never waits on it, and a special file replaced by run leaves the reader with nothing
// instead of waiting.
std::string readAfter(const fs::path& path, bool socket, const std::function<void()>& run) {
  int reader = -1;
  int held = -1;  // a writer of the test's own, so that the FIFO does not end before run writes
  if (socket) {
    reader = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    if (::bind(reader, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(reader, 1) != 0) {
      ::close(reader);
      return "cannot listen";
    }
  } else {
    if (::mkfifo(path.c_str(), 0600) != 0) {
      return "cannot make the FIFO";
    }
    reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    held = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  }
  run();
  if (held >= 0) {
    ::close(held);
  }
  const int from = socket ? ::accept4(reader, nullptr, nullptr, SOCK_CLOEXEC) : reader;
  std::string got;
  char buffer[4096];
  for (ssize_t n = 0; from >= 0 && (n = ::read(from, buffer, sizeof buffer)) > 0;) {
    got.append(buffer, static_cast<std::size_t>(n));
  }
  if (from != reader && from >= 0) {
    ::close(from);
  }
  ::close(reader);
  return got;
}

mode_t typeOf(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & S_IFMT : 0;
}

TEST(ExportSummary, ASpecialFileIsWrittenIntoAndALinkFollowedOnlyToARegularFile) {
  const TestFolder folder("yomitas-summary");
  image(folder / "in" / "X.IMG");
  const std::string input = " " + (folder / "in").string();
  for (const bool socket : {false, true}) {
    SCOPED_TRACE(socket ? "a socket" : "a FIFO");
    const fs::path special = folder / (socket ? "socket" : "fifo");
    Outcome run;
    const std::string got = readAfter(special, socket, [&] {
      run = exportRun("--format none --sync --summary " + special.string() + input);
    });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(got.starts_with(kHeader)) << got;
    EXPECT_EQ(typeOf(special), socket ? S_IFSOCK : S_IFIFO);
  }
  // A device of its own, which only root may make: the null device's numbers, in the folder.
  const fs::path device = folder / "null";
  if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    const Outcome run = exportRun("--format none --summary " + device.string() + input);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(typeOf(device), S_IFCHR);
  }
  // A link to a regular file: the file replaced, the link kept.
  std::ofstream(folder / "old.csv") << "old";
  fs::create_symlink(folder / "old.csv", folder / "to-file.csv");
  Outcome run = exportRun("--format none --summary " + (folder / "to-file.csv").string() + input);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(typeOf(folder / "to-file.csv"), S_IFLNK);
  EXPECT_TRUE(testing::readFile(folder / "old.csv").starts_with(kHeader));
  // A link to anything else is not followed: the link is replaced, what it led to left.
  ::mkfifo((folder / "unread").c_str(), 0600);
  fs::create_symlink(folder / "unread", folder / "to-fifo.csv");
  run = exportRun("--format none --summary " + (folder / "to-fifo.csv").string() + input);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(typeOf(folder / "to-fifo.csv"), S_IFREG);
  EXPECT_TRUE(testing::readFile(folder / "to-fifo.csv").starts_with(kHeader));
  EXPECT_EQ(typeOf(folder / "unread"), S_IFIFO);
}

}  // namespace
}  // namespace yomitas::exporting
