// The export the helper is handed. yomitas parses and checks the command line once, writes the
// options it found to a sealed memory file and execs the helper with that file's descriptor as
// its only argument; the helper reads the options back and runs the export. The file's bytes: a
// tag and a version, then each option in one fixed order, numbers little-endian in fixed
// widths, texts and lists after their length, and nothing after the last. The helper refuses a
// file that is not sealed, or whose bytes are not exactly that.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/export/command/export_options.h"

namespace yomitas::exporting {

// What is wrong with a request, in the words of a message.
class RequestError : public std::runtime_error {
 public:
  explicit RequestError(const std::string& what) : std::runtime_error(what) {}
};

std::string encodeRequest(const ExportOptions& options);
// Throws RequestError when bytes are not a request of this version.
ExportOptions decodeRequest(std::string_view bytes);

// A sealed memory file holding a request, left open across exec; closed when destroyed.
class RequestFile {
 public:
  // Throws HostError when the file cannot be made.
  explicit RequestFile(const ExportOptions& options);
  ~RequestFile();
  RequestFile(const RequestFile&) = delete;
  RequestFile& operator=(const RequestFile&) = delete;

  int descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Reads the request in the file open as descriptor, and closes it. Throws RequestError when the
// descriptor is not a sealed memory file or its bytes are not a request.
ExportOptions readRequestFile(int descriptor);

// The helper's one argument, naming the descriptor: --request-fd=N.
std::string requestArgument(int descriptor);
// The descriptor argument names, or nothing when it is not such an argument (N in decimal, no
// sign, no leading zero).
std::optional<int> requestDescriptor(std::string_view argument);

}  // namespace yomitas::exporting
