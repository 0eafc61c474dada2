// The one failure the export writers report: what could not be written and why, naming the file.
#pragma once

#include <stdexcept>
#include <string>

namespace yomitas::exporting {

class ExportError : public std::runtime_error {
 public:
  explicit ExportError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace yomitas::exporting
