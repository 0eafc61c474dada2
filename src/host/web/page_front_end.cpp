/*
 * Runs the program in rounds, each on a newly built clock, machine, printer and Page, so that no
 * machine state passes from one round to the next. When a round ends its status goes to the page,
 * and the next begins at the restart event. The key script is read once and played in the first
 * round only.
 */
#include "host/web/page_front_end.h"

#include <string>
#include <vector>

#include "host/headless/key_script.h"
#include "host/printer/virtual_printer.h"
#include "host/web/page.h"
#include "host/web/page_bridge.h"

namespace yomitas::host {
namespace {

// The steps of the page's #keys= script; none, with the fault on the page, when it has one.
std::vector<ScriptStep> openingSteps() {
  const auto text = page::keyScript();
  if (!text) {
    return {};
  }
  // A faulty script must not keep the machine from starting, so the error ends here as a status
  // line.
  try {
    return parseKeyScript(*text);
  } catch (const ScriptError& error) {
    page::setStatus("the key script in the address, line " + std::to_string(error.line) +
                    ", column " + std::to_string(error.column) + ": " + error.what());
    return {};
  }
}

int runOnce(const platform::MachineSettings& settings, const Program& program,
            std::vector<ScriptStep> steps) {
  platform::RealClock clock;
  platform::Machine machine(settings, clock);
  VirtualPrinter printer(machine.characterGenerator(), [](const PrintedPage& printed) {
    page::showPage(printed.dots, printed.height_dots);
  });
  machine.printer().addSink([&printer](uint8_t byte) { printer.receive(byte); });
  Page host{ScriptPlayer(std::move(steps))};
  machine.setHost(&host);
  const int status = runProgram(machine, program);
  printer.powerOff();
  // The page's buzzer outlives the machine, so a program that ends in mid-beep would leave it
  // sounding.
  page::buzzer(false);
  return status;
}

void waitForRestart() {
  for (;;) {
    page::waitForEvent(1000);
    // The queue is emptied up to the restart, so keys and mouse events from while the machine was
    // off are dropped, not fed to the next round.
    while (const auto event = page::takeEvent()) {
      if (event->kind == page::EventKind::kRestart) {
        return;
      }
    }
  }
}

}  // namespace

void runPage(const platform::MachineSettings& settings, const Program& program) {
  std::vector<ScriptStep> steps = openingSteps();
  for (;;) {
    page::switchedOff(runOnce(settings, program, std::move(steps)));
    steps.clear();  // started again, the machine starts as at power-on, with no script
    waitForRestart();
  }
}

}  // namespace yomitas::host
