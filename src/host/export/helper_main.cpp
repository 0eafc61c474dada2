// yomitas-export, the export helper: `yomitas export` with every format, DICOM, NIfTI and TIFF
// among them. yomitas execs it for those formats with its own arguments (see export_helper.h).
#include <unistd.h>

#include <iostream>

#include "host/export/dicom_writer.h"
#include "host/export/export_command.h"
#include "host/export/name_uid.h"
#include "host/export/nifti_writer.h"
#include "host/export/tiff_writer.h"
#include "host/support/exit_status.h"

namespace {

using namespace yomitas::exporting;

// Holds no state: encode picks a writer by the output's format and leaves formats without a case
// to the base class.
class EveryFormat final : public ExportEncoder {
 public:
  bool writes(ExportFormat /*format*/) const override { return true; }

  std::string studyUid(std::span<const std::string> folders) const override {
    // The qualified name reaches the namespace's function; a bare studyUid would find this member
    // and recurse without end.
    return yomitas::exporting::studyUid(folders);
  }

  std::vector<uint8_t> encode(const ExportOutput& output, const ExportSettings& settings,
                              Warnings& warnings) const override {
    switch (output.format) {
      case ExportFormat::kDicom: {
        const DicomPlace place{output.study_uid, seriesUid(output.folder), output.instance_number};
        // A single image takes only the first frame, so frames must not be empty here.
        return output.stack
                   ? encodeDicomStack(output.frames, output.folder, settings, place, warnings)
                   : encodeDicomImage(output.frames.front(), settings, place, warnings);
      }
      case ExportFormat::kNifti:
        // A stack goes by its folder, a single image by its own file's path.
        return encodeNifti(output.frames, output.stack ? output.folder : output.frames.front().path,
                           settings, warnings);
      case ExportFormat::kTiff:
        // Stack or not, every frame is passed on; encodeTiff takes no warnings, so this case adds
        // none.
        return encodeTiff(output.frames, settings);
      default:
        // Naming the base class bypasses virtual dispatch, which would come straight back here.
        return ExportEncoder::encode(output, settings, warnings);
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  const EveryFormat encoder;
  return exportMain(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, encoder,
                    [] { return yomitas::host::exit_status::kFailure; });
}
