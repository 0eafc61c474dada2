// DICOM files through DCMTK: one image as a Secondary Capture Image, a folder's images as one
// Multi-frame Grayscale Byte Secondary Capture Image, in Explicit VR Little Endian. The file's
// bytes are the pixel data unchanged (MONOCHROME2, 8 bits stored). Nothing in them comes from
// the clock or a random source, so the same input gives the same bytes; the SOP Instance UID is
// made from everything else the file says but the source's host path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/export/formats/source_image.h"
#include "host/export/formats/stack_frames.h"
#include "host/export/formats/study_identity.h"

namespace yomitas::exporting {

// The most frames a stack's Pixel Data holds: its length is a 32-bit count of bytes, of which
// 0xFFFFFFFF means "undefined", and each frame is 65,536 bytes.
inline constexpr std::size_t kDicomFrameLimit = 65535;

// Loads DCMTK's data dictionary, which it otherwise loads when a file first needs it: done once
// before the workers start, so that none of them loads it under the library's lock (memory
// running out there left the lock held and every other worker waiting on it). Throws ExportError
// when no dictionary could be loaded, std::bad_alloc when memory ran out.
void loadDicomDictionary();

// The file of one image at place. Throws ExportError for settings DICOM cannot hold (a modality
// that is not a code string, a patient's or study's text too long or holding a backslash).
std::vector<uint8_t> encodeDicomImage(const SourceImage& image, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings);

// The file of a folder's images as frames in the order given, written into fd as it is made;
// folder names the stack. Each frame's samples are fetched twice from samples, once to name the
// instance and once to write them after the dataset, so that no more than one is held. Throws
// ExportError for more than kDicomFrameLimit frames.
void writeDicomStack(std::span<const SourceImage> frames, FrameSamples& samples,
                     const std::string& folder, const ExportSettings& settings,
                     const DicomPlace& place, Warnings& warnings, int fd);
// The same file's bytes, of frames held in memory.
std::vector<uint8_t> encodeDicomStack(std::span<const SourceImage> frames,
                                      const std::string& folder, const ExportSettings& settings,
                                      const DicomPlace& place, Warnings& warnings);

}  // namespace yomitas::exporting
