#include "host/headless/headless_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/headless/termination_signals.h"
#include "host/printer/printer_outputs.h"
#include "host/screen/dumps.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/message_text.h"

namespace yomitas::host {
namespace {

constexpr int kSignalCheckMs = 50;
// This much of a script file is read and checked before the machine starts, so that a fault in a
// script of ordinary length stops it before anything has run; the rest is read as it runs.
constexpr std::size_t kReadAheadBytes = 65536;
// When the program ends before its script, this much more of a script file is read and checked,
// so that a fault in what was never played still fails the run.
constexpr std::size_t kRestCheckedBytes = std::size_t{16} << 20;

// Thrown by a read that is told not to wait when nothing has arrived.
struct NothingAtHand {};

// The script's bytes, file or standard input, read as they are asked for. Between reads it looks
// for SIGTERM and SIGINT, which end the script even while a pipe is held open.
class ScriptInput {
 public:
  ScriptInput(const std::string& keys, int standard_input, TerminationSignals& termination)
      : keys_(keys), termination_(termination) {
    // Non-blocking, so that opening a FIFO does not wait for its writer.
    fd_ = from_file() ? ::open(keys.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : standard_input;
    if (fd_ < 0) {
      throw HostError("cannot read the key script " + keys + ": " + std::strerror(errno));
    }
    struct stat status {};
    regular_ = ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode);
  }
  ~ScriptInput() {
    if (from_file()) {
      ::close(fd_);
    }
  }
  ScriptInput(const ScriptInput&) = delete;
  ScriptInput& operator=(const ScriptInput&) = delete;

  // Fills the buffer with what is there, waiting for it; 0 at the end or once a signal came.
  std::size_t read(std::span<char> buffer) {
    while (!stopped_) {
      if (termination_.requested()) {
        stopped_ = true;
        break;
      }
      pollfd readable{fd_, POLLIN, 0};
      if (::poll(&readable, 1, waiting_ ? kSignalCheckMs : 0) <= 0) {
        if (!waiting_) {
          throw NothingAtHand();
        }
        continue;  // nothing yet (or a signal woke the poll): check for a stop and wait again
      }
      const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
      if (got >= 0) {
        delivered_bytes_ += static_cast<std::size_t>(got);
        return static_cast<std::size_t>(got);
      }
      if (errno != EAGAIN && errno != EINTR) {
        throw HostError("cannot read the key script " + keys_ + ": " + std::strerror(errno));
      }
    }
    return 0;
  }

  // Whether SIGTERM or SIGINT has come, while the script was read or since.
  bool stopped() {
    stopped_ = stopped_ || termination_.requested();
    return stopped_;
  }
  std::size_t deliveredBytes() const { return delivered_bytes_; }
  // A regular file has all its bytes there; a pipe, a FIFO or a terminal has what has arrived.
  bool regular() const { return regular_; }
  // Whether a read would find bytes (or the end) without waiting.
  bool atHand() const {
    pollfd readable{fd_, POLLIN, 0};
    return ::poll(&readable, 1, 0) > 0;
  }
  // From now on a read that finds nothing throws NothingAtHand instead of waiting.
  void stopWaiting() { waiting_ = false; }

 private:
  bool from_file() const { return keys_ != "-"; }

  std::string keys_;
  TerminationSignals& termination_;
  int fd_ = -1;
  bool stopped_ = false;
  bool regular_ = false;
  bool waiting_ = true;
  std::size_t delivered_bytes_ = 0;
};

// The script's steps for the runner: the ones read ahead first, then the rest as they are read.
// A fault ends the script at once, reported on err; so does a signal, which is no fault even when
// it cut a step short.
class ScriptSteps {
 public:
  ScriptSteps(const HeadlessSettings& settings, int standard_input, TerminationSignals& termination,
              std::ostream& err)
      : name_(settings.keys == "-" ? "<stdin>" : messageText(settings.keys)),
        input_(settings.keys, standard_input, termination),
        reader_([this](std::span<char> buffer) { return input_.read(buffer); }),
        err_(err) {}

  // Reads and checks the start of the script; false when it is faulty (reported on err). From a
  // pipe it reads no further than what has arrived, once that ends with a whole line: a driver
  // that writes a line and waits for what it does gets it.
  bool readAhead() {
    while (input_.deliveredBytes() < kReadAheadBytes && !ended_) {
      if (!input_.regular() && reader_.atLineEnd() && !input_.atHand()) {
        break;
      }
      auto step = read();
      if (!step) {
        break;
      }
      // NAME*N is held as one step and a count, so that the steps read ahead stay few.
      if (!ahead_.empty() && ahead_.back().first == *step) {
        ++ahead_.back().second;
      } else {
        ahead_.emplace_back(std::move(*step), 1);
      }
    }
    return status_ == exit_status::kOk;
  }

  std::optional<ScriptStep> next() {
    if (!ahead_.empty()) {
      ScriptStep step = ahead_.front().first;
      if (--ahead_.front().second == 0) {
        ahead_.pop_front();
      }
      return step;
    }
    return ended_ ? std::nullopt : read();
  }

  // Once the program has ended before its script, reads and checks what is left of it: of a file
  // up to kRestCheckedBytes more (past that a note says the rest was not checked), of a pipe what
  // has arrived, never waiting for more. A fault there is reported as any other.
  void checkRest() {
    if (ended_ || input_.stopped()) {
      return;
    }
    if (!input_.regular()) {
      input_.stopWaiting();
      try {
        while (read()) {
        }
      } catch (const NothingAtHand&) {
      }
      return;
    }
    const std::size_t bound = input_.deliveredBytes() + kRestCheckedBytes;
    while (!ended_ && input_.deliveredBytes() < bound) {
      read();
    }
    if (!ended_) {
      err_ << "yomitas: key script " << name_ << ": the program ended; the script past its first "
           << input_.deliveredBytes() << " bytes was not checked\n";
    }
  }

  bool stopped() { return input_.stopped(); }
  // kUsage after a faulty script, kFailure after a script that could not be read, else kOk.
  int status() const { return status_; }

 private:
  std::optional<ScriptStep> read() {
    try {
      if (auto step = reader_.next()) {
        return step;
      }
    } catch (const ScriptError& error) {
      if (!input_.stopped()) {
        err_ << "yomitas: key script " << name_ << ":" << error.line << ":" << error.column << ": "
             << error.what() << "\n";
        status_ = exit_status::kUsage;
      }
    } catch (const HostError& error) {
      err_ << "yomitas: " << messageText(error.what()) << "\n";
      status_ = exit_status::kFailure;
    }
    ended_ = true;
    return std::nullopt;
  }

  std::string name_;
  ScriptInput input_;
  KeyScriptReader reader_;
  std::ostream& err_;
  std::deque<std::pair<ScriptStep, int>> ahead_;
  bool ended_ = false;
  int status_ = exit_status::kOk;
};

// What the printer's outputs report in a headless run: each failure and a page cut short by the
// end of the run go to err at once; the page also goes into final.json. stopped tells the outputs
// when a signal is stopping the run.
struct PrinterReport {
  PrinterOutputs::Events events(std::ostream& err, std::function<bool()> stopped) {
    return PrinterOutputs::Events{
        {},
        [&err](const HostError& error) { err << "yomitas: " << messageText(error.what()) << "\n"; },
        [this, &err](const std::filesystem::path& png, int printed_rows) {
          err << "yomitas: the machine was switched off while a page was being printed; "
              << (png.empty() ? "it could not be saved"
                              : messageText(png.string()) + " holds the " +
                                    std::to_string(printed_rows) + " rows of dots printed")
              << "\n";
          cut_short = CutShort{png, printed_rows};
        },
        std::move(stopped)};
  }

  // final.json's pageCutShort: null unless a page was cut short.
  nlohmann::ordered_json cutShortJson() const {
    if (!cut_short) {
      return nullptr;
    }
    return nlohmann::ordered_json{
        {"png", cut_short->png.empty() ? nlohmann::ordered_json()
                                       : nlohmann::ordered_json(cut_short->png.string())},
        {"printedRows", cut_short->printed_rows}};
  }

  struct CutShort {
    std::filesystem::path png;  // empty when the page could not be saved
    int printed_rows = 0;
  };
  std::optional<CutShort> cut_short;
};

}  // namespace

int runHeadless(const HeadlessSettings& settings, const Program& program, int standard_input,
                std::ostream& err) {
  TerminationSignals termination;
  ScriptSteps script(settings, standard_input, termination, err);
  if (!script.readAhead()) {
    return script.status();
  }
  // The keys that open a folder or a file are played first, as if they began the script.
  std::deque<ScriptStep> opening;
  for (const auto& fed : settings.opening) {
    if (const auto* key = std::get_if<FeedKey>(&fed)) {
      opening.emplace_back(TapKey{key->scan, key->character, 0});
    } else {
      opening.emplace_back(TypeText{std::get<FeedText>(fed).bytes});
    }
  }
  DumpWriter dumps(settings.out_directory);
  platform::VirtualClock clock;
  platform::Machine machine(settings.machine, clock);
  PrinterReport report;
  PrinterOutputs printer(machine, settings.printer_file, settings.pages_directory,
                         report.events(err, [&script] { return script.stopped(); }));
  HeadlessRunner runner(
      StepStream([&script, &opening]() -> std::optional<ScriptStep> {
        if (!opening.empty()) {
          ScriptStep step = std::move(opening.front());
          opening.pop_front();
          return step;
        }
        return script.next();
      }),
      clock,
      [&dumps](const platform::Machine& m, const std::string& name) { dumps.write(m, name); },
      [&script] { return script.stopped(); });
  machine.setHost(&runner);
  const int status = runProgram(machine, program);
  printer.powerOff();
  dumps.write(machine, "final", {{"pageCutShort", report.cutShortJson()}});
  script.checkRest();
  if (script.status() != exit_status::kOk) {
    return script.status();
  }
  return status == exit_status::kOk && printer.failed() ? exit_status::kFailure : status;
}

}  // namespace yomitas::host
