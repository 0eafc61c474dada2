// yomitas-export, the export helper: `yomitas export` with every format, DICOM, NIfTI and TIFF
// among them. yomitas execs it for those formats with its own arguments (see export_helper.h).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "host/export/command/export_command.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/name_uid.h"
#include "host/export/formats/nifti_writer.h"
#include "host/export/formats/tiff_writer.h"
#include "host/support/exit_status.h"

namespace {

using namespace yomitas::exporting;
namespace fs = std::filesystem;

class EveryFormat final : public ExportEncoder {
 public:
  bool writes(ExportFormat /*format*/) const override { return true; }

  std::string studyUid(std::span<const std::string> folders) const override {
    return yomitas::exporting::studyUid(folders);
  }

  std::vector<uint8_t> encode(const ExportOutput& output, const ExportSettings& settings,
                              Warnings& warnings) const override {
    switch (output.format) {
      case ExportFormat::kDicom: {
        const DicomPlace place{output.study_uid, seriesUid(output.folder), output.instance_number};
        return output.stack
                   ? encodeDicomStack(output.frames, output.folder, settings, place, warnings)
                   : encodeDicomImage(output.frames.front(), settings, place, warnings);
      }
      case ExportFormat::kNifti:
        return encodeNifti(output.frames, output.stack ? output.folder : output.frames.front().path,
                           settings, warnings);
      case ExportFormat::kTiff:
        return encodeTiff(output.frames, settings);
      default:
        return ExportEncoder::encode(output, settings, warnings);
    }
  }
};

// DCMTK reads its data dictionary from DCMDICTPATH when it first needs it. Unless the user chose
// one, the helper's own, the entries of the attributes it writes, is read instead of Debian's whole
// dictionary, which cost some 8 ms a process.
void useOwnDictionary() {
  std::error_code error;
  const fs::path binary = fs::read_symlink("/proc/self/exe", error);
  const fs::path own = binary.parent_path() / "yomitas-export.dic";
  if (!error && std::getenv("DCMDICTPATH") == nullptr && fs::is_regular_file(own, error)) {
    ::setenv("DCMDICTPATH", own.c_str(), 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  useOwnDictionary();
  const EveryFormat encoder;
  return exportMain(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1, encoder,
                    [] { return yomitas::host::exit_status::kFailure; });
}
