#include "host/window/window_front_end.h"

#include <ostream>
#include <string>

#include "host/printer/printer_outputs.h"
#include "host/screen/dumps.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/message_text.h"
#include "host/support/shift_jis.h"

namespace yomitas::host {
namespace {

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

int runWindow(const WindowFrontEndSettings& settings, const Program& program, std::ostream& err) {
  Window window(settings.window, err);
  platform::RealClock clock;
  platform::Machine machine(settings.machine, clock);
  PrinterOutputs printer(
      machine, settings.printer_file, settings.pages_directory,
      PrinterOutputs::Events{
          [&window](const std::filesystem::path& page) {
            // Both files of the page: the PNG and the PDF beside it.
            window.setStatus("printed " + page.string() + " and " +
                             std::filesystem::path(page).replace_extension(".pdf").string());
          },
          [&window, &err](const HostError& error) {
            err << "yomitas: " << messageText(error.what()) << "\n";
            window.setStatus(error.what());
          },
          [&err](const std::filesystem::path& png, int printed_rows) {
            // The window is closing: only standard error is left to say it.
            err << "yomitas: the machine was switched off while a page was being printed; "
                << (png.empty() ? "it could not be saved"
                                : messageText(png.string()) + " holds the " +
                                      std::to_string(printed_rows) + " rows of dots printed")
                << "\n";
          },
          {}});
  window.feed(KeyFeed(settings.opening));
  machine.setHost(&window);
  const int status = runProgram(machine, program);
  if (status != exit_status::kOk) {
    reportScreenText(machine, err);
  }
  printer.powerOff();
  return status == exit_status::kOk && printer.failed() ? exit_status::kFailure : status;
}

}  // namespace yomitas::host
