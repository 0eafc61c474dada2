// What a batch leaves behind when its process is killed: the hidden temporary files an output is
// written to before it takes its name, and the scratch directories of render's workers. Each holds
// a lock (flock) while its process lives. A batch, once its work is done, removes those in the
// folders it wrote into that no live process holds and that were last changed before it started,
// so never one of a batch running beside it; only names of the two forms this program makes are
// looked at (".yomitas-" or ".yomitas-render-" and six letters or digits), a file for the first,
// a directory for the second.
#pragma once

#include <time.h>

#include <cstddef>
#include <filesystem>
#include <vector>

namespace yomitas::host {

// Now, on the clock the file system stamps changes with (the coarse clock: a finer one can be a
// tick ahead of a stamp made after it).
timespec leftoverClock();

// Removes the leftovers in folders (each looked at once) changed before started; how many.
std::size_t removeLeftovers(const std::vector<std::filesystem::path>& folders,
                            const timespec& started);

}  // namespace yomitas::host
