// Sending the exported DICOM files to an archive: where to (--send HOST:PORT, the two AE titles,
// the time a silent peer is given) and what became of each file. The sending itself is done by
// the send helper, the one executable that links DCMTK's network module; the export run only
// hands it the files and records what it says.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace yomitas::exporting {

inline constexpr unsigned kLeastSendTimeout = 1;
inline constexpr unsigned kMostSendTimeout = 3600;

struct SendTarget {
  std::string host;  // empty: nothing is sent
  unsigned port = 0;
  std::string called_ae = "ANY-SCP";
  std::string calling_ae = "YOMITAS";
  unsigned timeout_seconds = 30;  // for the connection, the association and each response

  bool sending() const { return !host.empty(); }
  bool operator==(const SendTarget&) const = default;
};

struct SendOutcome {
  // Per file given, in their order: nothing when the archive stored it, else why not.
  std::vector<std::optional<std::string>> problems;
  // What stopped the whole sending (no connection, the association refused), or empty.
  std::string failure;
};

// Stores files on target's archive over one association, in their order; stop is asked between
// files (a signal stops the batch).
using Sender = SendOutcome (*)(const SendTarget& target,
                               std::span<const std::filesystem::path> files,
                               const std::function<bool()>& stop);

}  // namespace yomitas::exporting
