// NIfTI-1 single files (.nii.gz) through the NIfTI C library's header: DT_UINT8, 256 x 256 x 1,
// or x N for a folder's stack, the samples unchanged with x fastest, laid out as dcm2niix lays
// out our DICOM file of the same images: the rows from the last to the first, so that j runs to
// the anterior and row 0, at j = 255, lies anterior (the top of an axial view, and the top of
// imshow(data[:, :, 0].T, origin='lower')); i runs to the patient's left, so a viewer in the
// radiological convention (the patient's right on the screen's left, as DICOM viewers show)
// shows column 0 at the left, as the program does. The sform and qform are alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/export/formats/source_image.h"
#include "host/export/formats/stack_frames.h"

namespace yomitas::exporting {

// NIfTI-1 counts a file's slices in 16 bits: a stack of more is written as NIfTI-2, the same
// header with 64-bit dimensions (540 bytes, magic "n+2").
inline constexpr std::size_t kNifti1FrameLimit = 32767;

// Writes into fd the gzip-compressed file of frames in the order given, each frame's samples
// fetched from samples; description (UTF-8, cut where a
// character begins to descrip's 79 bytes) describes the source. More frames than
// nifti1_frame_limit make it NIfTI-2.
// A file of at most this many frames is deflated in one call, from all its bytes at once; a
// longer one as a stream, a frame at a time (host::GzipStream), whose bytes differ from the one
// call's though they decode to the same: so a long stack needs the memory of a frame, not of the
// whole file, and the files of up to this many frames keep the bytes they always had.
inline constexpr std::size_t kNiftiHeldFrames = 1024;

void writeNifti(std::span<const SourceImage> frames, FrameSamples& samples,
                const std::string& description, const ExportSettings& settings, Warnings& warnings,
                int fd, std::size_t nifti1_frame_limit = kNifti1FrameLimit,
                std::size_t held_frame_limit = kNiftiHeldFrames);
// The same file's bytes, of frames held in memory.
std::vector<uint8_t> encodeNifti(std::span<const SourceImage> frames,
                                 const std::string& description, const ExportSettings& settings,
                                 Warnings& warnings,
                                 std::size_t nifti1_frame_limit = kNifti1FrameLimit);

}  // namespace yomitas::exporting
