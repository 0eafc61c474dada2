// What `yomitas FOLDER` and `yomitas FILE.IMG` open: the program's data directory (ECHODATA
// below the base directory it derives from its own path) with the folder laid over it, so that
// the chooser starts there, and for a file the keys that read it at start, the way a person
// would choose it in the chooser. Also the lines written at start when the data directory is
// missing or holds more than the chooser lists. Everything here is worked out on a machine of
// its own, before the program's machine starts.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/keys/key_feed.h"
#include "platform/machine.h"

namespace yomitas::host {

// A folder or file that cannot be opened that way; the message names it and says why.
struct OpeningError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Opening {
  platform::MachineSettings machine;  // with the folder laid over the data directory
  std::vector<FeedStep> keys;         // for a file: the keys that read it at start
};

// settings hold the drives; program_path is the program's DOS path in Shift-JIS; path, when
// given, is a folder or a file (whose folder is opened). Writes the start's notices to err: one
// line when the data directory does not exist (the chooser then starts in the drive list), or
// when it holds more entries than the chooser lists. Throws OpeningError when the data directory
// cannot take the folder (its drive is not mapped, its parent is not on the drive) or the file
// cannot be chosen in the chooser (it has no DOS name, or the chooser does not list it).
Opening prepareOpening(const platform::MachineSettings& settings, const std::string& program_path,
                       const std::optional<std::filesystem::path>& path, std::ostream& err);

}  // namespace yomitas::host
