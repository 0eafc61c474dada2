// yomitas-export, the export helper: writes DICOM, NIfTI and TIFF for `yomitas export`, which
// parses and checks the command line, then execs this with the request it made of it as its only
// argument (export_request.h). It is not a command of its own: any other command line is refused.
#include "host/export/helper/helper_run.h"

int main(int argc, char** argv) {
  return yomitas::exporting::runExportHelper(argc, argv, "yomitas-export", nullptr);
}
