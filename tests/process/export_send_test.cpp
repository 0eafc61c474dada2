// yomitas export --send and --skip-existing as whole processes. The archive is DCMTK's storescp,
// started on a loopback port of the test's own with its received files in the test's folder; it
// is known to listen once the kernel lists its port as listening. What it received is compared
// with what was written, byte for byte after the file meta group (which the receiver writes
// itself). A refused store, an association refused, a port nobody listens on and one that takes
// the connection but never answers each end with status 4 and say why, within --send-timeout.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/export/command/export_options.h"
#include "support/export_rig.h"
#include "support/read_file.h"
#include "support/test_folder.h"

extern char** environ;

namespace yomitas::exporting {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using yomitas::testing::TestFolder;

const fs::path kSamples = fs::path(YOMITAS_SOURCE_DIR) / "data/ECHODATA";
constexpr std::size_t kSampleCount = 5;

struct Outcome {
  int status = -1;
  std::string output;
  double seconds = 0;
};

Outcome exportRun(const std::string& arguments) {
  const auto started = Clock::now();
  const auto result = testing::runCommand(std::string(YOMITAS_EXECUTABLE) + " export " + arguments);
  return {WIFEXITED(result.status) ? WEXITSTATUS(result.status) : -1, result.output,
          std::chrono::duration<double>(Clock::now() - started).count()};
}

// A loopback TCP socket on a port the kernel chose; listening or not, as asked. One that is
// bound but not listening keeps its port from anyone else and refuses every connection; one
// that listens but never accepts takes connections (the kernel completes them) and never answers.
class LoopbackSocket {
 public:
  explicit LoopbackSocket(bool listening) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        (listening && ::listen(fd_, 4) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("cannot make a loopback socket");
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackSocket() { ::close(fd_); }
  LoopbackSocket(const LoopbackSocket&) = delete;
  LoopbackSocket& operator=(const LoopbackSocket&) = delete;

  unsigned port() const { return port_; }

 private:
  int fd_ = -1;
  unsigned port_ = 0;
};

// Whether the kernel lists a TCP socket listening on port, on any address (state 0A in
// /proc/net/tcp and tcp6).
bool listening(unsigned port) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  for (const char* table_path : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::istringstream table(testing::readFile(table_path));
    std::string line;
    while (std::getline(table, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local.ends_with(wanted) && state == "0A") {
        return true;
      }
    }
  }
  return false;
}

// storescp listening on a free loopback port, writing what it receives to folder/received. The
// port is found by binding port 0 and letting it go; should another process take it meanwhile,
// storescp ends at once and another port is tried.
class Storescp {
 public:
  Storescp(const fs::path& folder, const std::vector<std::string>& options)
      : received_(folder / "received"), log_(folder / "storescp.log") {
    fs::create_directories(received_);
    for (int attempt = 0; attempt < 5 && pid_ < 0; ++attempt) {
      start(options);
    }
    if (pid_ < 0) {
      throw std::runtime_error("storescp did not start:\n" + testing::readFile(log_));
    }
  }
  ~Storescp() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Storescp(const Storescp&) = delete;
  Storescp& operator=(const Storescp&) = delete;

  unsigned port() const { return port_; }
  const fs::path& received() const { return received_; }
  std::string log() const { return testing::readFile(log_); }

 private:
  void start(const std::vector<std::string>& options) {
    port_ = LoopbackSocket(false).port();
    std::vector<std::string> args = {"storescp", "--output-directory", received_.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(std::to_string(port_));
    std::vector<char*> argv;
    for (auto& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log_.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "storescp", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      return;
    }
    const auto until = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (Clock::now() < until) {
      if (listening(port_)) {
        pid_ = pid;
        return;
      }
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        return;  // it could not listen there
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }

  fs::path received_;
  fs::path log_;
  unsigned port_ = 0;
  pid_t pid_ = -1;
};

// A DICOM file's data set: what follows the file meta group, whose length it holds.
Bytes dataSet(const fs::path& path) {
  const Bytes bytes = testing::fileBytes(path);
  constexpr std::size_t kGroupLengthAt = 140;  // after the preamble, DICM and the element's tag
  if (bytes.size() < kGroupLengthAt + 4) {
    return {};
  }
  const uint32_t group = bytes[kGroupLengthAt] | (bytes[kGroupLengthAt + 1] << 8) |
                         (bytes[kGroupLengthAt + 2] << 16) |
                         (static_cast<uint32_t>(bytes[kGroupLengthAt + 3]) << 24);
  const std::size_t start = kGroupLengthAt + 4 + group;
  return start <= bytes.size()
             ? Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end())
             : Bytes{};
}

// The SOP Instance UID of a DICOM file, as dcmdump shows it.
std::string instanceUid(const fs::path& path) {
  const auto dump = testing::runCommand("dcmdump +P SOPInstanceUID '" + path.string() + "'");
  const std::size_t open = dump.output.find('[');
  const std::size_t close = dump.output.find(']', open);
  return open == std::string::npos || close == std::string::npos
             ? std::string()
             : dump.output.substr(open + 1, close - open - 1);
}

// The files a folder holds, by name.
std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The received file of an instance: storescp names it by a prefix for its SOP class, a dot and
// its UID.
std::optional<fs::path> receivedFile(const Storescp& archive, const std::string& uid) {
  for (const std::string& name : namesIn(archive.received())) {
    if (name.ends_with("." + uid)) {
      return archive.received() / name;
    }
  }
  return std::nullopt;
}

// The fields of a CSV line as RFC 4180 quotes them.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t k = 0; k < line.size(); ++k) {
    const char c = line[k];
    if (c == '"' && quoted && k + 1 < line.size() && line[k + 1] == '"') {
      fields.back() += '"';
      ++k;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// A summary CSV's last field of each row after the header, by the row's first field, the path.
// Each row's path and its field of the column named in the header.
std::map<std::string, std::string> columnOf(const fs::path& summary, const std::string& column) {
  std::map<std::string, std::string> fields;
  std::istringstream table(testing::readFile(summary));
  std::string line;
  std::getline(table, line);
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  const std::vector<std::string> header = csvFields(line);
  const auto at =
      static_cast<std::size_t>(std::find(header.begin(), header.end(), column) - header.begin());
  EXPECT_LT(at, header.size()) << column << " in " << line;
  while (std::getline(table, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    const std::vector<std::string> row = csvFields(line);
    fields[row.front()] = at < row.size() ? row[at] : "<no such field>";
  }
  return fields;
}

std::string quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// What the archive received is the data set written, for single images and a folder's stack;
// the summary says each was sent and the last line counts them.
TEST(ExportSend, TheArchiveReceivesEachDataSetAsWritten) {
  for (const std::string stack : {"", "--stack "}) {
    SCOPED_TRACE(stack);
    const TestFolder folder("yomitas-send");
    const Storescp archive(folder.path(), {});
    const fs::path out = folder / "out";
    const std::string peer = "127.0.0.1:" + std::to_string(archive.port());
    const Outcome run =
        exportRun("--format dicom " + stack + "--send " + peer + " --summary " +
                  quoted(folder / "s.csv") + " --out " + quoted(out) + " " + quoted(kSamples));
    ASSERT_EQ(run.status, 0) << run.output << archive.log();
    const std::size_t files = stack.empty() ? kSampleCount : 1;
    EXPECT_NE(run.output.find("; sent " + std::to_string(files) + " of " + std::to_string(files) +
                              " to " + peer + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(namesIn(archive.received()).size(), files);
    for (const std::string& name : namesIn(out)) {
      const auto received = receivedFile(archive, instanceUid(out / name));
      ASSERT_TRUE(received) << name << " was not received";
      const Bytes written = dataSet(out / name);
      EXPECT_FALSE(written.empty());
      EXPECT_TRUE(dataSet(*received) == written) << name;
    }
    const auto sent = columnOf(folder / "s.csv", "sent");
    EXPECT_EQ(sent.size(), kSampleCount);
    for (const auto& [path, text] : sent) {
      EXPECT_EQ(text, "yes") << path;
    }
    EXPECT_TRUE(testing::readFile(folder / "s.csv").starts_with("path,")) << "header first";
    EXPECT_NE(testing::readFile(folder / "s.csv").find(",output,file_id,frame,sent\r\n"),
              std::string::npos);
  }
}

// An archive that takes no Secondary Capture, one that refuses the association, and one that
// fails to store one file: each file not stored is named with the archive's reason, counted in
// the last line and in the summary, and the status is 4; the files are written all the same.
TEST(ExportSend, AStoreTheArchiveRefusesCountsAndGivesStatusFour) {
  const TestFolder folder("yomitas-send");
  const fs::path first = folder / "first";
  ASSERT_EQ(exportRun("--format dicom --out " + quoted(first) + " " + quoted(kSamples)).status, 0);
  const std::string echo06 = instanceUid(first / "ECHO06.dcm");
  ASSERT_FALSE(echo06.empty());
  std::ofstream(folder / "ct-only.cfg")
      << "[[TransferSyntaxes]]\n[Uncompressed]\n"
         "TransferSyntax1 = LocalEndianExplicit\n"
         "[[PresentationContexts]]\n[CTOnly]\n"
         "PresentationContext1 = CTImageStorage\\Uncompressed\n"
         "[[Profiles]]\n[CTOnly]\nPresentationContexts = CTOnly\n";
  struct Case {
    const char* name;
    std::vector<std::string> storescp;
    bool plant = false;  // a folder where the archive would write ECHO06's file
    std::size_t not_sent;
    std::string reason;
  };
  const Case cases[] = {
      {"no_secondary_capture",
       {"--config-file", (folder / "ct-only.cfg").string(), "CTOnly"},
       false,
       kSampleCount,
       "refused by the archive: it accepts none of the files' SOP classes"},
      {"association_refused",
       {"--refuse"},
       false,
       kSampleCount,
       "the archive rejected the association (is ANY-SCP its AE title, and does it accept "
       "YOMITAS?)"},
      {"one_store_fails", {}, true, 1, "refused by the archive: status 0xA700 (out of resources)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path place = folder / c.name;
    const Storescp archive(place, c.storescp);
    if (c.plant) {
      fs::create_directory(archive.received() / ("SC." + echo06));
    }
    const std::string peer = "127.0.0.1:" + std::to_string(archive.port());
    const Outcome run =
        exportRun("--format dicom --send " + peer + " --summary " + quoted(place / "s.csv") +
                  " --out " + quoted(place / "out") + " " + quoted(kSamples));
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("; sent " + std::to_string(kSampleCount - c.not_sent) + " of 5 to " +
                              peer + ", " + std::to_string(c.not_sent) + " not, named above\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
    EXPECT_EQ(namesIn(place / "out").size(), kSampleCount);
    std::size_t refused = 0;
    for (const auto& [path, text] : columnOf(place / "s.csv", "sent")) {
      refused += text == "yes" ? 0 : 1;
      EXPECT_TRUE(text == "yes" || text.find(c.reason) != std::string::npos)
          << path << ": " << text;
    }
    EXPECT_EQ(refused, c.not_sent);
  }
}

// A port nobody listens on refuses at once; one that takes the connection and never answers is
// given up after --send-timeout. Either way the run says what happened, within the timeout, and
// ends with status 4 once the files are written.
TEST(ExportSend, ADeadPeerFailsWithinTheTimeoutAndSaysSo) {
  struct Case {
    const char* name;
    bool listens;
    std::string reason;
  };
  const Case cases[] = {
      {"nobody_listens", false, "cannot connect: Connection refused"},
      {"never_answers", true, "no answer within 2 s (--send-timeout)"},
  };
  constexpr double kTimeout = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TestFolder folder("yomitas-send");
    const LoopbackSocket peer(c.listens);
    const std::string address = "127.0.0.1:" + std::to_string(peer.port());
    const Outcome run = exportRun("--format dicom --send " + address + " --send-timeout 2" +
                                  " --summary " + quoted(folder / "s.csv") + " --out " +
                                  quoted(folder / "out") + " " + quoted(kSamples));
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find("yomitas export: cannot send to " + address +
                              " (ANY-SCP): " + c.reason + "\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("; sent 0 of 5 to " + address + ", 5 not, named above"),
              std::string::npos)
        << run.output;
    // Given up at the timeout, with a margin for the export itself on a loaded machine.
    EXPECT_LT(run.seconds, kTimeout + 3) << run.output;
    if (c.listens) {
      EXPECT_GE(run.seconds, kTimeout - 0.1) << "gave up before the timeout";
    }
    EXPECT_EQ(namesIn(folder / "out").size(), kSampleCount);
    for (const auto& [path, text] : columnOf(folder / "s.csv", "sent")) {
      EXPECT_EQ(text, c.reason) << path;
    }
  }
}

// An interrupted export goes on where it stopped, in every format: what is there is left as it
// is (a file planted under an output's name keeps its bytes), what is missing is written as the
// first run wrote it, the count of those left is said, and the summary still lists every image
// with its output.
TEST(ExportResume, SkipExistingLeavesWhatIsThereInEveryFormat) {
  const char* const formats[] = {"dicom", "nifti", "tiff", "png", "csv", "dicom --stack"};
  for (const std::string format : formats) {
    SCOPED_TRACE(format);
    const TestFolder folder("yomitas-resume");
    const fs::path out = folder / "out";
    const std::string arguments = "--format " + format + " --summary " + quoted(folder / "s.csv") +
                                  " --out " + quoted(out) + " " + quoted(kSamples);
    ASSERT_EQ(exportRun(arguments).status, 0);
    const std::set<std::string> names = namesIn(out);
    ASSERT_FALSE(names.empty());
    // The first output is replaced by other bytes; with more than one, the last is taken away.
    const fs::path planted = out / *names.begin();
    std::ofstream(planted) << "left as it was";
    std::optional<Bytes> removed;
    if (names.size() > 1) {
      removed = testing::fileBytes(out / *names.rbegin());
      fs::remove(out / *names.rbegin());
    }
    const Outcome run = exportRun("--skip-existing " + arguments);
    EXPECT_EQ(run.status, 0) << run.output;
    const std::size_t kept = names.size() - (removed ? 1 : 0);
    EXPECT_NE(run.output.find("; skipped " + std::to_string(kept) + " already there\n"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(testing::readFile(planted), "left as it was");
    if (removed) {
      EXPECT_TRUE(testing::fileBytes(out / *names.rbegin()) == *removed);
    }
    EXPECT_EQ(namesIn(out), names);
    const auto outputs = columnOf(folder / "s.csv", "output");
    EXPECT_EQ(outputs.size(), kSampleCount);
    for (const auto& [path, output] : outputs) {
      EXPECT_TRUE(names.contains(fs::path(output).filename().string())) << path << ": " << output;
    }
  }
}

// After an export stopped part of the way, --skip-existing --send writes what is missing and
// sends every file there, the ones written before too.
TEST(ExportResume, SkipExistingWithSendSendsEveryFilePresent) {
  const TestFolder folder("yomitas-resume");
  const fs::path out = folder / "out";
  ASSERT_EQ(exportRun("--format dicom --out " + quoted(out) + " " + quoted(kSamples / "CT01.IMG") +
                      " " + quoted(kSamples / "MR01.IMG"))
                .status,
            0);
  const Storescp archive(folder.path(), {});
  const std::string peer = "127.0.0.1:" + std::to_string(archive.port());
  const Outcome run = exportRun("--format dicom --skip-existing --send " + peer + " --out " +
                                quoted(out) + " " + quoted(kSamples));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("; skipped 2 already there; sent 5 of 5 to " + peer + "\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(namesIn(out).size(), kSampleCount);
  for (const std::string& name : namesIn(out)) {
    EXPECT_TRUE(receivedFile(archive, instanceUid(out / name))) << name << " was not received";
  }
}

// What the sending options take, and the usage errors of those they refuse.
TEST(ExportSendOptions, TakeAnArchiveAndRefuseWhatIsNotOne) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string said;  // on standard error; for a command line taken, the target's fields
    const char* format = "dicom";
  };
  const Case cases[] = {
      {"defaults", {"--send", "pacs.example:104"}, 0, "pacs.example 104 ANY-SCP YOMITAS 30"},
      {"every_option",
       {"--send", "[::1]:11112", "--called-ae", "ARCHIVE", "--calling-ae", "CT 7", "--send-timeout",
        "3600"},
       0,
       "::1 11112 ARCHIVE CT 7 3600"},
      {"png", {"--send", "h:104"}, 2, "only DICOM files can be sent", "png"},
      {"no_port", {"--send", "pacs"}, 2, "expected HOST:PORT"},
      {"port_zero", {"--send", "pacs:0"}, 2, "expected HOST:PORT"},
      {"port_too_high", {"--send", "pacs:65536"}, 2, "expected HOST:PORT"},
      {"ipv6_without_brackets", {"--send", "::1:104"}, 2, "expected HOST:PORT"},
      {"long_ae", {"--send", "h:104", "--called-ae", std::string(17, 'A')}, 2, "AE title"},
      {"backslash_in_ae", {"--send", "h:104", "--calling-ae", "A\\B"}, 2, "AE title"},
      {"blank_ae", {"--send", "h:104", "--calling-ae", "  "}, 2, "AE title"},
      {"timeout_zero", {"--send", "h:104", "--send-timeout", "0"}, 2, "from 1 to 3600"},
      {"timeout_hexadecimal", {"--send", "h:104", "--send-timeout", "0x10"}, 2, "from 1 to 3600"},
      {"timeout_not_whole", {"--send", "h:104", "--send-timeout", "1.5"}, 2, "from 1 to 3600"},
      {"ae_without_send", {"--called-ae", "ARCHIVE"}, 2, "--called-ae goes with --send HOST:PORT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"export", "--format", c.format, "--out", "o"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    args.emplace_back("in");
    std::vector<const char*> argv;
    for (const auto& arg : args) {
      argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    const ExportCommandLine line =
        parseExportCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    EXPECT_EQ(line.run ? 0 : line.exit_status, c.status) << err.str();
    if (line.run) {
      const SendTarget& t = line.options.send;
      EXPECT_EQ(t.host + " " + std::to_string(t.port) + " " + t.called_ae + " " + t.calling_ae +
                    " " + std::to_string(t.timeout_seconds),
                c.said);
    } else {
      EXPECT_NE(err.str().find(c.said), std::string::npos) << err.str();
    }
  }
}

}  // namespace
}  // namespace yomitas::exporting
