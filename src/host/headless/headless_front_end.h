// The headless front end: the key script drives the machine on a virtual clock, the dumps go to
// the output directory, and the printer's outputs are connected as the settings say.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "host/keys/key_feed.h"
#include "host/support/run_program.h"
#include "platform/machine.h"

namespace yomitas::host {

struct HeadlessSettings {
  platform::MachineSettings machine;
  std::string keys;  // a file, or "-" for standard input
  std::filesystem::path out_directory;
  std::optional<std::filesystem::path> printer_file;
  std::filesystem::path pages_directory = "printouts";
  std::vector<FeedStep> opening;  // played before the key script
};

// Reads the key script, from a file or from the descriptor standard_input, as the machine runs:
// its start is checked before the machine starts, and a fault there gives status 2 with nothing
// run; a fault found later stops the run (status 2 after final.*). Each fault goes to err with its
// line and column at once. Writes final.* into the output directory however the run ends, SIGTERM
// and SIGINT too, even while the script is read. A printer output that failed is reported on err
// and ends the run with status 1 after final.*. Throws HostError on other failures of input or
// output.
int runHeadless(const HeadlessSettings& settings, const Program& program, int standard_input,
                std::ostream& err);

}  // namespace yomitas::host
