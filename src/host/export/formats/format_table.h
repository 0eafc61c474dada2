// The export formats, one row each: the name --format gives, the extension of the files written,
// the executable that writes them and whether a folder's images can be one file of them. Each
// executable's encoders are a set indexed by the format (basic_encoders.h in yomitas,
// helper_encoders.h in the helper), checked at compile time against the table, so that every
// format that writes files has one encoder, in the executable its row names.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/formats/source_image.h"
#include "host/export/formats/stack_frames.h"
#include "host/export/formats/study_identity.h"

namespace yomitas::exporting {

enum class ExportFormat : uint8_t { kDicom, kNifti, kTiff, kPng, kCsv, kNone };

// Who writes a format's files: yomitas itself, or the helper that links the format's library.
enum class FormatWriter : uint8_t { kYomitas, kHelper };

struct FormatRow {
  ExportFormat format;
  std::string_view name;       // as --format names it
  std::string_view extension;  // of each file written; empty when none is
  FormatWriter writer;
  bool stacks;  // a folder's images can be written as one file
};

inline constexpr std::array<FormatRow, 6> kFormats = {{
    {ExportFormat::kDicom, "dicom", ".dcm", FormatWriter::kHelper, true},
    {ExportFormat::kNifti, "nifti", ".nii.gz", FormatWriter::kHelper, true},
    {ExportFormat::kTiff, "tiff", ".tif", FormatWriter::kHelper, true},
    {ExportFormat::kPng, "png", ".png", FormatWriter::kYomitas, false},
    {ExportFormat::kCsv, "csv", ".csv", FormatWriter::kYomitas, false},
    {ExportFormat::kNone, "none", "", FormatWriter::kYomitas, false},
}};

constexpr std::size_t formatIndex(ExportFormat format) {
  return static_cast<std::size_t>(format);
}

// A format's row is at its index.
constexpr bool rowsInFormatOrder() {
  for (std::size_t k = 0; k < kFormats.size(); ++k) {
    if (formatIndex(kFormats[k].format) != k) {
      return false;
    }
  }
  return true;
}
static_assert(rowsInFormatOrder());

constexpr const FormatRow& formatRow(ExportFormat format) {
  return kFormats[formatIndex(format)];
}

constexpr bool writesFiles(ExportFormat format) {
  return !formatRow(format).extension.empty();
}

// One output file's contents: one image, or a folder's images as a stack in the chooser's order
// (whose frames' samples are fetched through FrameSamples: see stack_frames.h).
struct ExportOutput {
  std::span<const SourceImage> frames;
  bool stack = false;
  std::string folder;  // the frames' host folder
  DicomPlace place;    // where a DICOM object of it sits
};

// A format's encoder: the file's bytes. Throws ExportError for what the format cannot hold.
using Encoder = std::vector<uint8_t> (*)(const ExportOutput& output, const ExportSettings& settings,
                                         Warnings& warnings);

// A format's stack encoder: writes the file of output, a stack, into fd (open for reading and
// writing, at offset 0), its frames' samples fetched from samples as it comes to them. Throws
// ExportError for what the format cannot hold.
using StackEncoder = void (*)(const ExportOutput& output, FrameSamples& samples,
                              const ExportSettings& settings, Warnings& warnings, int fd);

// How the DICOM objects of a run are named (dicom_identity.h), where an executable writes them.
struct DicomNamer {
  ContentDigest (*digest)(std::span<const uint8_t> samples) = nullptr;
  StudyIdentity (*identify)(const StudyPlan& plan, const ExportSettings& settings) = nullptr;
};

// A file-set's directory: the DICOMDIR's bytes for the files under directory named by file_ids.
// Throws ExportError when a file cannot be listed.
using FileSetEncoder = std::vector<uint8_t> (*)(const std::filesystem::path& directory,
                                                std::span<const std::string> file_ids,
                                                Warnings& warnings);

struct FormatEncoder {
  ExportFormat format;
  Encoder encode;
  StackEncoder encode_stack = nullptr;  // for a format that stacks
};

// Whether encoders hold exactly one encoder for each format that writer writes files of (with a
// stack encoder when the format stacks), and none for any other format.
template <std::size_t N>
constexpr bool encodesWhatItWrites(const std::array<FormatEncoder, N>& encoders,
                                   FormatWriter writer) {
  for (const FormatRow& row : kFormats) {
    std::size_t count = 0;
    for (const FormatEncoder& encoder : encoders) {
      const bool whole =
          encoder.encode != nullptr && (encoder.encode_stack != nullptr) == row.stacks;
      count += (encoder.format == row.format && whole) ? 1 : 0;
    }
    const bool wanted = row.writer == writer && writesFiles(row.format);
    if (count != (wanted ? 1 : 0)) {
      return false;
    }
  }
  return true;
}

// The encoders of one executable, by format: none where it writes no file of the format.
class EncoderSet {
 public:
  template <std::size_t N>
  constexpr EncoderSet(const std::array<FormatEncoder, N>& encoders, DicomNamer dicom_namer,
                       FileSetEncoder file_set_encoder = nullptr)
      : dicom_namer_(dicom_namer), file_set_encoder_(file_set_encoder) {
    for (const FormatEncoder& encoder : encoders) {
      by_format_[formatIndex(encoder.format)] = encoder.encode;
      stack_by_format_[formatIndex(encoder.format)] = encoder.encode_stack;
    }
  }

  constexpr Encoder encoderOf(ExportFormat format) const { return by_format_[formatIndex(format)]; }
  constexpr StackEncoder stackEncoderOf(ExportFormat format) const {
    return stack_by_format_[formatIndex(format)];
  }
  // Null functions where no format it writes names a study.
  constexpr const DicomNamer& dicomNamer() const { return dicom_namer_; }
  // None where it writes no DICOM file-set.
  constexpr FileSetEncoder fileSetEncoder() const { return file_set_encoder_; }

 private:
  std::array<Encoder, kFormats.size()> by_format_{};
  std::array<StackEncoder, kFormats.size()> stack_by_format_{};
  DicomNamer dicom_namer_;
  FileSetEncoder file_set_encoder_ = nullptr;
};

}  // namespace yomitas::exporting
