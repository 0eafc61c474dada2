// `yomitas export`: every image of the batch read as the viewer reads it and written, unchanged,
// in one format, by the batch commands' shared walk, jobs and reporting; each output written to
// a new file renamed into place; with --summary a table of every image's counts. The formats
// with libraries of their own (DICOM, NIfTI, TIFF) are written by a helper executable, so that
// the yomitas process never loads those libraries.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "host/export/command/export_options.h"
#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

// One output file's contents: one image, or a folder's images as a stack in the chooser's order.
struct ExportOutput {
  ExportFormat format = ExportFormat::kNone;
  std::span<const SourceImage> frames;
  bool stack = false;
  std::string folder;     // the frames' host folder
  std::string study_uid;  // the run's
  int32_t instance_number = 1;
};

// The formats one executable writes: yomitas itself PNG and CSV, the helper every format.
class ExportEncoder {
 public:
  virtual ~ExportEncoder() = default;
  virtual bool writes(ExportFormat format) const;
  // The run's study when --study-uid does not name it, from its folders in order; empty where
  // no format written needs one.
  virtual std::string studyUid(std::span<const std::string> folders) const;
  // The file's bytes. Throws ExportError for what the format cannot hold.
  virtual std::vector<uint8_t> encode(const ExportOutput& output, const ExportSettings& settings,
                                      Warnings& warnings) const;
};

// Runs the batch with an encoder that writes options.format. 0 when every image was exported,
// exit_status::kSomeFailed when one was not (or none was found), exit_status::kFailure when the
// summary could not be written; throws HostError when --out cannot be made.
int runExport(const ExportOptions& options, const ExportEncoder& encoder, std::ostream& err,
              bool err_is_terminal);

// Runs a format this executable's encoder does not write elsewhere; returns only on failure,
// with the status to end with.
using HandOver = std::function<int()>;

// The whole command: argv[0] is "export".
int exportMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool err_is_terminal, const ExportEncoder& encoder, const HandOver& hand_over);

}  // namespace yomitas::exporting
