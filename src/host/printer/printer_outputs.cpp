#include "host/printer/printer_outputs.h"

#include <cerrno>
#include <cstring>

namespace yomitas::host {

PrinterOutputs::PrinterOutputs(platform::Machine& machine,
                               const std::optional<std::filesystem::path>& raw_file,
                               std::filesystem::path pages_directory, Events events)
    : raw_path_(raw_file),
      pages_(std::move(pages_directory)),
      events_(std::move(events)),
      printer_(machine.characterGenerator(), [this](const PrintedPage& page) { pageEnded(page); }) {
  if (raw_path_) {
    raw_.open(*raw_path_, std::ios::binary | std::ios::app);
    if (!raw_) {
      throw HostError("cannot open --printer " + raw_path_->string() + ": " + std::strerror(errno));
    }
  }
  machine.printer().addSink([this](uint8_t byte) { receive(byte); });
}

void PrinterOutputs::receive(uint8_t byte) {
  if (raw_path_) {
    raw_.put(static_cast<char>(byte));
  }
  printer_.receive(byte);
}

void PrinterOutputs::pageEnded(const PrintedPage& page) {
  try {
    const auto path = pages_.write(page);
    if (events_.written) {
      events_.written(path);
    }
  } catch (const HostError& error) {
    if (!events_.failed) {
      throw;
    }
    events_.failed(error);
  }
}

void PrinterOutputs::powerOff() {
  printer_.powerOff();
  if (raw_path_) {
    raw_.flush();
    if (!raw_) {
      throw HostError("cannot write --printer " + raw_path_->string() + ": " +
                      std::strerror(errno));
    }
  }
}

}  // namespace yomitas::host
