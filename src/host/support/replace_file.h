// Writing a file in place of what a directory holds under its name: the bytes go to a new file
// beside it, which is then renamed over the name. A link of that name is replaced, never followed,
// and a reader never sees half a file.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace yomitas::host {

// Throws HostError naming the file when it cannot be written; no temporary file is left behind.
void replaceFile(const std::filesystem::path& path, std::string_view bytes);

// The same for a file made a piece at a time: produce calls its argument with each piece in turn,
// so that a large file needs no buffer of its whole size.
using WritePiece = std::function<void(std::string_view piece)>;
void replaceFile(const std::filesystem::path& path,
                 const std::function<void(const WritePiece&)>& produce);

}  // namespace yomitas::host
