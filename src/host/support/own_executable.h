// Where the running executable lies, for what is installed beside it (the export helper, its
// dictionary): /proc/self/exe names it where there is a /proc; without one, the name the program
// was started by (argv[0]) does, resolved from the working directory when it holds a slash and
// looked up along PATH, as the shell did, when it does not.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace yomitas::host {

// The executable, its links followed; nothing when neither way finds it.
std::optional<std::filesystem::path> ownExecutable(std::string_view started_as);

// The same, with the link that names the executable and PATH's value given (nullptr when PATH is
// not set).
std::optional<std::filesystem::path> ownExecutable(std::string_view started_as,
                                                   const std::filesystem::path& self_link,
                                                   const char* search_path);

}  // namespace yomitas::host
