// What the printer port is connected to in both front ends: the raw byte stream appended to a
// file (--printer) and the virtual printer, whose pages go to the pages directory (--pages).
// Both outputs fail alike: the failure is reported, the run goes on, and failed() says so at its
// end. Lifetime: build it after the Machine and keep it until the run has ended; the port's sink
// refers to it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "host/printer/page_files.h"
#include "host/printer/virtual_printer.h"
#include "host/support/host_error.h"
#include "platform/machine.h"

namespace yomitas::host {

class PrinterOutputs {
 public:
  // written: the PNG path of each page. failed, when set, takes each failure of either output
  // (a page that could not be written, a raw file that could not be written or closed) instead
  // of letting it end the run. cut_short: a page the power-off took out of the printer before it
  // had ended, kept as far as it was printed; the PNG's path (empty when the page could not be
  // written) and the rows of dots printed. stopped, when set, says whether the run is being
  // stopped: the raw file (a FIFO, a pipe) is then never waited on without asking it, and once it
  // says so, opening or writing a raw file that takes nothing is given up as a failure.
  struct Events {
    std::function<void(const std::filesystem::path&)> written;
    std::function<void(const HostError&)> failed;
    std::function<void(const std::filesystem::path&, int printed_rows)> cut_short;
    std::function<bool()> stopped;
  };

  // Opens the raw file for appending at once; throws HostError when it cannot.
  PrinterOutputs(platform::Machine& machine, const std::optional<std::filesystem::path>& raw_file,
                 std::filesystem::path pages_directory, Events events = {});
  ~PrinterOutputs();
  PrinterOutputs(const PrinterOutputs&) = delete;
  PrinterOutputs& operator=(const PrinterOutputs&) = delete;

  // The machine is switched off: a page holding dots comes out and the raw file is written out
  // and closed.
  void powerOff();

  // Whether any output has failed so far (each failure went to Events::failed).
  bool failed() const { return failed_; }

 private:
  void openRaw();
  bool waitForRaw(short events) const;
  void receive(uint8_t byte);
  void pageEnded(const PrintedPage& page);
  void writeRaw();
  void closeRaw();
  void fail(const HostError& error);

  std::optional<std::filesystem::path> raw_path_;
  int raw_fd_ = -1;         // -1 when there is no raw file, or once it has failed or is closed
  std::string raw_buffer_;  // bytes not yet written to it
  PageFiles pages_;
  Events events_;
  VirtualPrinter printer_;
  bool failed_ = false;
};

}  // namespace yomitas::host
