/*
 * Reads one frame of a stack again when asked and compares its hash with the one kept from the
 * first read, throwing ExportError when they differ.
 */
#include "host/export/command/frames_read.h"

#include "host/export/formats/export_error.h"

namespace yomitas::exporting {

FrameCheck frameCheck(std::span<const uint8_t> samples) {
  FrameCheck hash = 0xCBF29CE484222325;
  for (const uint8_t sample : samples) {
    hash = (hash ^ sample) * 0x100000001B3;
  }
  return hash;
}

std::span<const uint8_t, viewer::kImageBytes> FramesRead::samples(std::size_t k) {
  const std::size_t job = stack_[k];
  const host::BatchJob& frame = jobs_[job];
  if (const auto problem = reader_.read(frame, image_)) {
    throw ExportError("its image " + frame.source.string() + " cannot be read again: " + *problem);
  }
  if (frameCheck(image_) != checks_[job]) {
    throw ExportError("its image " + frame.source.string() + " changed while it was written");
  }
  // A view of the shared image buffer, so the next call overwrites the samples this one returned.
  return image_;
}

}  // namespace yomitas::exporting
