#include "host/headless/headless_front_end.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/headless/termination_signals.h"
#include "host/printer/printer_outputs.h"
#include "host/screen/dumps.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

constexpr int kSignalCheckMs = 50;

// Reads the whole key script, file or standard input, checking between reads for SIGTERM and
// SIGINT, which end the run even while a pipe is held open; nothing is returned then.
std::optional<std::string> readScript(const std::string& keys, int standard_input,
                                      TerminationSignals& termination) {
  const bool from_file = keys != "-";
  // Non-blocking, so that opening a FIFO does not wait for its writer.
  const int fd =
      from_file ? ::open(keys.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : standard_input;
  if (fd < 0) {
    throw HostError("cannot read the key script " + keys + ": " + std::strerror(errno));
  }
  std::string text;
  std::optional<std::string> failure;
  char chunk[65536];
  for (;;) {
    if (termination.requested()) {
      break;
    }
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, kSignalCheckMs) <= 0) {
      continue;  // nothing yet (or a signal woke the poll): check for a stop and wait again
    }
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<std::size_t>(got));
    } else if (got == 0) {
      if (from_file)
        ::close(fd);
      return text;
    } else if (errno != EAGAIN && errno != EINTR) {
      failure = std::strerror(errno);
      break;
    }
  }
  if (from_file)
    ::close(fd);
  if (failure) {
    throw HostError("cannot read the key script " + keys + ": " + *failure);
  }
  return std::nullopt;
}

}  // namespace

int runHeadless(const HeadlessSettings& settings, const Program& program, int standard_input,
                std::ostream& err) {
  TerminationSignals termination;
  const auto script = readScript(settings.keys, standard_input, termination);
  // A stop while the script was being read ends the run at the program's first idle.
  const bool stopped = !script;
  std::vector<ScriptStep> steps;
  try {
    if (script) {
      steps = parseKeyScript(*script);
    }
  } catch (const ScriptError& error) {
    err << "yomitas: key script " << (settings.keys == "-" ? "<stdin>" : settings.keys) << ":"
        << error.line << ":" << error.column << ": " << error.what() << "\n";
    return exit_status::kUsage;
  }
  steps.insert(steps.begin(), settings.opening.size(), ScriptStep{});
  for (std::size_t k = 0; k < settings.opening.size(); ++k) {
    if (const auto* key = std::get_if<FeedKey>(&settings.opening[k])) {
      steps[k] = TapKey{key->scan, key->character, 0};
    } else {
      steps[k] = TypeText{std::get<FeedText>(settings.opening[k]).bytes};
    }
  }
  DumpWriter dumps(settings.out_directory);
  platform::VirtualClock clock;
  platform::Machine machine(settings.machine, clock);
  PrinterOutputs printer(machine, settings.printer_file, settings.pages_directory);
  HeadlessRunner runner(
      std::move(steps), clock,
      [&dumps](const platform::Machine& m, const std::string& name) { dumps.write(m, name); },
      [&termination, stopped] { return stopped || termination.requested(); });
  machine.setHost(&runner);
  const int status = runProgram(machine, program);
  dumps.write(machine, "final");
  printer.powerOff();
  return status;
}

}  // namespace yomitas::host
