// Why an image could not be read, in the words the batch commands and the Python module say it:
// the DOS status the viewer's image-file code ended with, as the end of a message naming the file.
#pragma once

#include <cstdint>
#include <string>

namespace yomitas::host {

// "cannot be read: the DOS layer finds no such file (error 2)", "is short: ..." and the like;
// host_error (an errno, or 0) is the host's failure behind it, named where it tells more than the
// DOS code (the descriptors that ran out behind error 4).
std::string imageReadProblem(int32_t dos_status, int host_error = 0);

}  // namespace yomitas::host
