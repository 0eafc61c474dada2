// Writing a finished file's bytes to the path the caller chose (a temporary name that the caller
// renames into place), checking every write and the close, so that a full disk is reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace yomitas::exporting {

// Creates or truncates path and writes bytes to it. Throws ExportError naming the path and the
// system's reason when any step fails.
void writeWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace yomitas::exporting
