#include "viewer/image_file.h"

#include <algorithm>

#include "console/text.h"

namespace yomitas::viewer {
namespace {

// The DOS work area for a path: 79 bytes of path and its NUL.
constexpr std::size_t kWorkAreaBytes = 80;

}  // namespace

int32_t maximumCount(const CountImage& image) {
  // A plain running maximum over bytes: the compiler turns it into wide compares, where
  // max_element's position tracking would keep it at one byte a step.
  uint8_t maximum = 0;
  for (const uint8_t sample : image) {
    maximum = std::max(maximum, sample);
  }
  return maximum;
}

uint16_t ImageFile::readChunk(uint16_t handle, std::span<uint8_t> chunk, std::size_t& delivered) {
  delivered = 0;
  while (delivered < chunk.size()) {
    uint16_t count = 0;
    const uint16_t error = dos_.read(handle, chunk.subspan(delivered), count);
    if (error != platform::dos_error::kNone) {
      return error;
    }
    if (count == 0) {
      break;  // end of file
    }
    delivered += count;
  }
  return platform::dos_error::kNone;
}

void ImageFile::ReadImage(std::span<const uint8_t> path, CountImage& image, int32_t& maxCount,
                          int32_t& status) {
  status = 0;
  std::array<uint8_t, kWorkAreaBytes> work{};
  if (!console::toDosWorkArea(path, work)) {
    status = platform::dos_error::kPathNotFound;
    return;
  }
  uint16_t handle = 0;
  if (const uint16_t error = dos_.open(work, 0, handle); error != platform::dos_error::kNone) {
    status = error;
    return;
  }
  bool complete = true;
  for (std::size_t at = 0; at < kImageBytes && complete; at += kChunkBytes) {
    std::size_t delivered = 0;
    const auto chunk = std::span<uint8_t>(staging_).subspan(at, kChunkBytes);
    if (const uint16_t error = readChunk(handle, chunk, delivered);
        error != platform::dos_error::kNone) {
      status = error;
      complete = false;
    } else if (delivered < kChunkBytes) {
      status = platform::dos_error::kInvalidData;
      complete = false;
    }
  }
  dos_.close(handle);  // a failure to close changes nothing the caller can use
  if (complete) {
    image = staging_;
    maxCount = maximumCount(image);
  }
}

}  // namespace yomitas::viewer
