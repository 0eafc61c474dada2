// `yomitas export`: every image of the batch read as the viewer reads it and written, unchanged,
// in one format, by the batch commands' shared walk, jobs and reporting; each output written to
// a new file renamed into place; with --summary a table of every image's counts. The formats
// with libraries of their own (DICOM, NIfTI, TIFF) are written by a helper executable, so that
// the yomitas process never loads those libraries; export_main.h is the command as yomitas runs it.
#pragma once

#include <iosfwd>

#include "host/export/command/export_options.h"
#include "host/export/formats/format_table.h"

namespace yomitas::exporting {

// Runs the batch with the encoders of this executable, which must write options.format. 0 when
// every image was exported, exit_status::kSomeFailed when one was not (or none was found),
// exit_status::kFailure when --out or the summary could not be written (said on err).
int runExport(const ExportOptions& options, const EncoderSet& encoders, std::ostream& err,
              bool err_is_terminal);
// The same, and with --send the DICOM files stored on the archive through sender; a file it did
// not store makes the status exit_status::kSomeFailed too.
int runExport(const ExportOptions& options, const EncoderSet& encoders, Sender sender,
              std::ostream& err, bool err_is_terminal);

}  // namespace yomitas::exporting
