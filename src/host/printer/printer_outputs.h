// What the printer port is connected to in both front ends: the raw byte stream appended to a
// file (--printer) and the virtual printer, whose pages go to the pages directory (--pages).
// Lifetime: build it after the Machine and keep it until the run has ended; the port's sink
// refers to it.
#pragma once

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "host/printer/page_files.h"
#include "host/printer/virtual_printer.h"
#include "host/support/host_error.h"
#include "platform/machine.h"

namespace yomitas::host {

class PrinterOutputs {
 public:
  // Called with the PNG path of each page; `failed`, when set, takes a page that could not be
  // written instead of letting the error end the run.
  struct Events {
    std::function<void(const std::filesystem::path&)> written;
    std::function<void(const HostError&)> failed;
  };

  // Opens the raw file for appending at once; throws HostError when it cannot.
  PrinterOutputs(platform::Machine& machine, const std::optional<std::filesystem::path>& raw_file,
                 std::filesystem::path pages_directory, Events events = {});
  PrinterOutputs(const PrinterOutputs&) = delete;
  PrinterOutputs& operator=(const PrinterOutputs&) = delete;

  // The machine is switched off: a page holding dots comes out and the raw file is flushed.
  void powerOff();

 private:
  void receive(uint8_t byte);
  void pageEnded(const PrintedPage& page);

  std::optional<std::filesystem::path> raw_path_;
  std::ofstream raw_;
  PageFiles pages_;
  Events events_;
  VirtualPrinter printer_;
};

}  // namespace yomitas::host
