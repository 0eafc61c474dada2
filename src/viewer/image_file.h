// Reading an .IMG file (65,536 bytes, no header) into the count image through the MS-DOS file
// services, and the image's maximum count. A read replaces the image only when the whole file
// came in: a short or failed read leaves the image and its maximum exactly as they were, so one
// picture never mixes two files.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/dos_filesystem.h"
#include "viewer/count_image.h"

namespace yomitas::viewer {

class ImageFile {
 public:
  static constexpr std::size_t kChunkBytes = 16384;

  explicit ImageFile(platform::DosFileSystem& dos) : dos_(dos) {}

  // path: a blank-padded text holding the full DOS path (its trailing blanks are not part of the
  // name). status: 0, or the DOS error code of the first failing call; 13 (invalid data) for a
  // file shorter than 65,536 bytes. A longer file contributes its first 65,536 bytes.
  void ReadImage(std::span<const uint8_t> path, CountImage& image, int32_t& maxCount,
                 int32_t& status);

 private:
  // Reads one chunk, going on after a partial delivery until the chunk is full or the file ends.
  uint16_t readChunk(uint16_t handle, std::span<uint8_t> chunk, std::size_t& delivered);

  platform::DosFileSystem& dos_;
  CountImage staging_{};  // the file comes in here first, so a failed read changes nothing
};

// The largest sample value of the image, read unsigned as the display reads it.
int32_t maximumCount(const CountImage& image);

}  // namespace yomitas::viewer
