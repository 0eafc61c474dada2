/*
 * Adapts the DICOM, NIfTI and TIFF writers, whose parameter lists differ, to the two function
 * shapes the format table defines. A one-image call returns the file's bytes, while a stack call
 * passes on the sample source and the descriptor to write into. The adapters keep no state and are
 * gathered in one compile-time set, which callers reach by reference.
 */
#include "host/export/formats/helper_encoders.h"

#include "host/export/formats/dicom_identity.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/dicomdir_writer.h"
#include "host/export/formats/nifti_writer.h"
#include "host/export/formats/source_text.h"
#include "host/export/formats/tiff_writer.h"

namespace yomitas::exporting {
namespace {

// The object at the place the command found for it (its study, series and number), of one image
// or of a stack.
std::vector<uint8_t> dicom(const ExportOutput& output, const ExportSettings& settings,
                           Warnings& warnings) {
  // Only the first frame is encoded, and frames must not be empty.
  return encodeDicomImage(output.frames.front(), settings, output.place, warnings);
}

void dicomStack(const ExportOutput& output, FrameSamples& samples, const ExportSettings& settings,
                Warnings& warnings, int fd) {
  writeDicomStack(output.frames, samples, output.folder, settings, output.place, warnings, fd);
}

// descrip describes the image, or the stack.
std::vector<uint8_t> nifti(const ExportOutput& output, const ExportSettings& settings,
                           Warnings& warnings) {
  // frames must hold an image here, since front() is taken before encodeNifti can throw its own
  // error for none.
  return encodeNifti(output.frames, imageDescription(output.frames.front(), settings), settings,
                     warnings);
}

void niftiStack(const ExportOutput& output, FrameSamples& samples, const ExportSettings& settings,
                Warnings& warnings, int fd) {
  writeNifti(output.frames, samples, stackDescription(output.frames, settings), settings, warnings,
             fd);
}

std::vector<uint8_t> tiff(const ExportOutput& output, const ExportSettings& settings,
                          Warnings& /*warnings*/) {
  return encodeTiff(output.frames, settings);
}

void tiffStack(const ExportOutput& output, FrameSamples& samples, const ExportSettings& settings,
               Warnings& /*warnings*/, int fd) {
  writeTiff(output.frames, samples, settings, fd);
}

// The rows may stand in any order, as EncoderSet files each under its format's index.
constexpr std::array<FormatEncoder, 3> kEncoders = {{
    {ExportFormat::kDicom, dicom, dicomStack},
    {ExportFormat::kNifti, nifti, niftiStack},
    {ExportFormat::kTiff, tiff, tiffStack},
}};
// Without tiffStack, say, the TIFF row would count 0 encoders where 1 is wanted, and the build
// would stop.
static_assert(encodesWhatItWrites(kEncoders, FormatWriter::kHelper),
              "the helper needs one encoder for each format the table says it writes, and no "
              "other");

constexpr EncoderSet kSet(kEncoders, DicomNamer{contentDigest, identifyStudy}, encodeDicomDir);

}  // namespace

const EncoderSet& helperEncoders() {
  return kSet;
}

}  // namespace yomitas::exporting
