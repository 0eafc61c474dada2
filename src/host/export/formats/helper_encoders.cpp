#include "host/export/formats/helper_encoders.h"

#include "host/export/formats/dicom_identity.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/dicomdir_writer.h"
#include "host/export/formats/nifti_writer.h"
#include "host/export/formats/source_text.h"
#include "host/export/formats/tiff_writer.h"

namespace yomitas::exporting {
namespace {

// The object at the place the command found for it (its study, series and number).
std::vector<uint8_t> dicom(const ExportOutput& output, const ExportSettings& settings,
                           Warnings& warnings) {
  return output.stack
             ? encodeDicomStack(output.frames, output.folder, settings, output.place, warnings)
             : encodeDicomImage(output.frames.front(), settings, output.place, warnings);
}

// descrip describes the image, or the stack.
std::vector<uint8_t> nifti(const ExportOutput& output, const ExportSettings& settings,
                           Warnings& warnings) {
  const std::string description = output.stack ? stackDescription(output.frames, settings)
                                               : imageDescription(output.frames.front(), settings);
  return encodeNifti(output.frames, description, settings, warnings);
}

std::vector<uint8_t> tiff(const ExportOutput& output, const ExportSettings& settings,
                          Warnings& /*warnings*/) {
  return encodeTiff(output.frames, settings);
}

constexpr std::array<FormatEncoder, 3> kEncoders = {{
    {ExportFormat::kDicom, dicom},
    {ExportFormat::kNifti, nifti},
    {ExportFormat::kTiff, tiff},
}};
static_assert(encodesWhatItWrites(kEncoders, FormatWriter::kHelper),
              "the helper needs one encoder for each format the table says it writes, and no "
              "other");

constexpr EncoderSet kSet(kEncoders, DicomNamer{contentDigest, identifyStudy}, encodeDicomDir);

}  // namespace

const EncoderSet& helperEncoders() {
  return kSet;
}

}  // namespace yomitas::exporting
