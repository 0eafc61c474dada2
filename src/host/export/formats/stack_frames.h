// A stack's frames as its writer takes them: each frame's names, size and time at hand, its
// samples fetched when the writer comes to that frame, one at a time. The export reads them again
// from their files then, so that a stack of any length needs the memory of a frame or two, not
// of the folder. The writers write into a file's descriptor as they go.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

class FrameSamples {
 public:
  FrameSamples() = default;
  FrameSamples(const FrameSamples&) = delete;
  FrameSamples& operator=(const FrameSamples&) = delete;
  virtual ~FrameSamples() = default;

  // Frame k's samples, good until the next call. Throws (ExportError, HostError) when they can
  // no longer be had as they were.
  virtual std::span<const uint8_t, viewer::kImageBytes> samples(std::size_t k) = 0;
};

// The samples of frames held in memory, each SourceImage's own.
class HeldSamples final : public FrameSamples {
 public:
  explicit HeldSamples(std::span<const SourceImage> frames) : frames_(frames) {}
  std::span<const uint8_t, viewer::kImageBytes> samples(std::size_t k) override {
    return frames_[k].samples;
  }

 private:
  std::span<const SourceImage> frames_;
};

// The samples a SourceImage of a stack's frame list points at, which are not the frame's: its
// writer fetches those through FrameSamples.
std::span<const uint8_t, viewer::kImageBytes> noSamples();

// What fill writes into a descriptor, as bytes: for the writers' forms that return their file.
std::vector<uint8_t> bytesWrittenBy(const std::function<void(int fd)>& fill);

// Writes all of bytes at fd's offset; throws ExportError when it cannot.
void writeAllTo(int fd, std::span<const uint8_t> bytes);

}  // namespace yomitas::exporting
