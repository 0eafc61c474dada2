// What an exported file says of its source. By default a file names no host path, folder or file:
// an image is described by its DOS name as the viewer shows it, and a stack by how many images it
// holds and its first and last DOS names; --source-paths describes them by the host's path and
// folder instead. Also text for formats whose text is ASCII only (TIFF's).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

// "CT01.IMG", or with source_paths the image's path.
std::string imageDescription(const SourceImage& image, const ExportSettings& settings);

// "5 images, CT01.IMG to CT05.IMG" (frames in the order the file holds them), or with
// source_paths the frames' folder.
std::string stackDescription(std::span<const SourceImage> frames, const ExportSettings& settings);

// UTF-8 text in ASCII: each character outside printable ASCII written \uxxxx (\Uxxxxxxxx beyond
// the 16-bit range), and a backslash \\, so that the text can be read back whole.
std::string asciiEscaped(std::string_view utf8);

}  // namespace yomitas::exporting
