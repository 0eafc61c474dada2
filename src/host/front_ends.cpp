#include "host/front_ends.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "host/dumps.h"
#include "host/headless_runner.h"
#include "host/host_error.h"
#include "host/key_script.h"
#include "host/printer_outputs.h"
#include "host/termination_signals.h"
#include "host/window.h"

namespace yomitas::host {
namespace {

std::string readScript(const std::string& keys, std::istream& standard_input) {
  if (keys == "-") {
    return std::string(std::istreambuf_iterator<char>(standard_input), {});
  }
  std::ifstream in(keys, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in) {
    throw HostError("cannot read the key script " + keys);
  }
  return text.str();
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

int runHeadless(const HostOptions& options, const Program& program, std::istream& standard_input,
                std::ostream& err) {
  std::vector<ScriptStep> steps;
  try {
    steps = parseKeyScript(readScript(options.keys, standard_input));
  } catch (const ScriptError& error) {
    err << "yomitas: key script " << (options.keys == "-" ? "<stdin>" : options.keys) << ":"
        << error.line << ":" << error.column << ": " << error.what() << "\n";
    return exit_status::kUsage;
  }
  DumpWriter dumps(options.out_directory);
  platform::VirtualClock clock;
  platform::Machine machine(machineSettings(options), clock);
  PrinterOutputs printer(machine, options.printer_file, options.pages_directory);
  TerminationSignals termination;
  HeadlessRunner runner(
      std::move(steps), clock,
      [&dumps](const platform::Machine& m, const std::string& name) { dumps.write(m, name); },
      [&termination] { return termination.requested(); });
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
  printer.powerOff();
  return status;
}

}  // namespace yomitas::host
