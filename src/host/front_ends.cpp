#include "host/front_ends.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#include "host/dumps.h"
#include "host/headless_runner.h"
#include "host/host_error.h"
#include "host/key_script.h"
#include "host/printer_outputs.h"
#include "host/termination_signals.h"
#include "host/window.h"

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

// The non-blank lines of the text screen, as the dumps show them, without the function-key line.
// The window closes when the program ends, so what it said on ending with an error (the machine
// test's refusal) goes to standard error instead.
void reportScreenText(const platform::Machine& machine, std::ostream& err) {
  ShiftJisConverter converter;
  std::string text = screenText(machine, converter);
  if (machine.textVram().functionKeyLineShown()) {
    text.erase(text.rfind('\n', text.size() - 2) + 1);  // the last row is MS-DOS's key labels
  }
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string row = text.substr(at, end - at);
    row.erase(row.find_last_not_of(' ') + 1);  // all of a blank row
    if (!row.empty()) {
      err << row << "\n";
    }
    at = end + 1;
  }
}

}  // namespace

platform::MachineSettings machineSettings(const HostOptions& options) {
  platform::MachineSettings settings;
  settings.drives = options.drives;
  settings.graphics = options.graphics;
  return settings;
}

int runProgram(platform::Machine& machine, const Program& program) {
  try {
    program(machine);
  } catch (const platform::PowerOff&) {
    return exit_status::kOk;
  } catch (const platform::ProcessExit& exit) {
    return exit.status;
  }
  return exit_status::kOk;
}

int runHeadless(const HostOptions& options, const Program& program, int standard_input,
                std::ostream& err) {
  TerminationSignals termination;
  const auto script = readScript(options.keys, standard_input, termination);
  // A stop while the script was being read ends the run at the program's first idle.
  const bool stopped = !script;
  std::vector<ScriptStep> steps;
  try {
    if (script) {
      steps = parseKeyScript(*script);
    }
  } catch (const ScriptError& error) {
    err << "yomitas: key script " << (options.keys == "-" ? "<stdin>" : options.keys) << ":"
        << error.line << ":" << error.column << ": " << error.what() << "\n";
    return exit_status::kUsage;
  }
  DumpWriter dumps(options.out_directory);
  platform::VirtualClock clock;
  platform::Machine machine(machineSettings(options), clock);
  PrinterOutputs printer(machine, options.printer_file, options.pages_directory);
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

int runWindow(const HostOptions& options, const Program& program, std::ostream& err) {
  Window window(WindowSettings{options.scale, options.aspect, options.sound, "."});
  platform::RealClock clock;
  platform::Machine machine(machineSettings(options), clock);
  PrinterOutputs printer(machine, options.printer_file, options.pages_directory,
                         PrinterOutputs::Events{[&window](const std::filesystem::path& page) {
                                                  window.setStatus("printed " + page.string());
                                                },
                                                [&window, &err](const HostError& error) {
                                                  err << "yomitas: " << error.what() << "\n";
                                                  window.setStatus(error.what());
                                                }});
  machine.setHost(&window);
  const int status = runProgram(machine, program);
  if (status != exit_status::kOk) {
    reportScreenText(machine, err);
  }
  printer.powerOff();
  return status;
}

}  // namespace yomitas::host
