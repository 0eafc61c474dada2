#include "host/export/formats/helper_encoders.h"

#include "host/export/formats/dicom_identity.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/dicomdir_writer.h"
#include "host/export/formats/nifti_writer.h"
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

// descrip names the image's file, or the stack's folder.
std::vector<uint8_t> nifti(const ExportOutput& output, const ExportSettings& settings,
                           Warnings& warnings) {
  return encodeNifti(output.frames, output.stack ? output.folder : output.frames.front().path,
                     settings, warnings);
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
