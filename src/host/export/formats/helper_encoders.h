// The formats the export helper writes, DICOM, NIfTI and TIFF, through the libraries only it
// links: their encoders by format, the study named from the run's folders, and a DICOM file-set's
// DICOMDIR.
#pragma once

#include "host/export/formats/format_table.h"

namespace yomitas::exporting {

const EncoderSet& helperEncoders();

}  // namespace yomitas::exporting
