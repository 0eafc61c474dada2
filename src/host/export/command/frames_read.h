// A stack's frames read again from their files as its writer comes to each, through the program's
// DOS layer as they were first read; each checked against what that first read gave, so that a
// file changed or removed in between stops the stack instead of giving it other frames than the
// summary and the instance's name describe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "host/batch/batch_plan.h"
#include "host/export/command/dos_image_reader.h"
#include "host/export/formats/stack_frames.h"
#include "viewer/count_image.h"

namespace yomitas::exporting {

// What a frame is checked by: a 64-bit FNV-1a of its samples.
using FrameCheck = uint64_t;
FrameCheck frameCheck(std::span<const uint8_t> samples);

class FramesRead final : public FrameSamples {
 public:
  // stack: the frames' indices into jobs and checks, in the stack's order; each frame is read
  // into image.
  FramesRead(std::span<const std::size_t> stack, std::span<const host::BatchJob> jobs,
             std::span<const FrameCheck> checks, DosImageReader& reader, viewer::CountImage& image)
      : stack_(stack), jobs_(jobs), checks_(checks), reader_(reader), image_(image) {}

  // Throws ExportError when the frame cannot be read again, or reads otherwise than it did.
  std::span<const uint8_t, viewer::kImageBytes> samples(std::size_t k) override;

 private:
  std::span<const std::size_t> stack_;
  std::span<const host::BatchJob> jobs_;
  std::span<const FrameCheck> checks_;
  DosImageReader& reader_;
  viewer::CountImage& image_;
};

}  // namespace yomitas::exporting
