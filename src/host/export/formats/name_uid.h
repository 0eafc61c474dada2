// DICOM UIDs under the 2.25 root made from names: a version-5 (SHA-1, name-based) UUID of a name
// written as one decimal integer. The same name always gives the same UID, so exporting the same
// files again gives the same study, series and instances.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

using Uuid = std::array<uint8_t, 16>;

// The version-5 UUID of name within name_space, and within this program's own name space.
Uuid nameBasedUuid(const Uuid& name_space, std::span<const uint8_t> name);
Uuid nameBasedUuid(std::span<const uint8_t> name);

// "2.25." and the UUID read as a 128-bit unsigned integer, most significant byte first.
std::string uuidUid(const Uuid& uuid);

// An image's instance: its folder, its file name and its 65,536 bytes.
std::string instanceUid(const SourceImage& image);
// A folder's stack as one instance: the folder and each frame's name and bytes, in order.
std::string stackInstanceUid(std::string_view folder, std::span<const SourceImage> frames);
// One series per host folder.
std::string seriesUid(std::string_view folder);
// The run's study: the folders it was given, in order.
std::string studyUid(std::span<const std::string> folders);

}  // namespace yomitas::exporting
