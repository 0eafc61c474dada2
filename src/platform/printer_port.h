// The printer BIOS (INT 1Ah 10h initialise, 11h send a byte) over a byte sink the host chooses.
// With no sink attached the bytes are counted and lost, as with a printer switched off.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace yomitas::platform {

class PrinterPort {
 public:
  using Sink = std::function<void(uint8_t)>;

  void addSink(Sink sink) { sinks_.push_back(std::move(sink)); }
  void initialise() { ++initialisations_; }
  void send(uint8_t byte);

  uint64_t bytesSent() const { return bytes_sent_; }
  uint64_t initialisations() const { return initialisations_; }

 private:
  std::vector<Sink> sinks_;
  uint64_t bytes_sent_ = 0;
  uint64_t initialisations_ = 0;
};

}  // namespace yomitas::platform
