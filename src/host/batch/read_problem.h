// Why an image could not be read, in the words the batch commands and the Python module say it:
// the DOS status the viewer's image-file code ended with, as the end of a message naming the file.
#pragma once

#include <cstdint>
#include <string>

namespace yomitas::host {

// "cannot be read: the DOS layer finds no such file (error 2)", "is short: ..." and the like.
std::string imageReadProblem(int32_t dos_status);

}  // namespace yomitas::host
