// yomitas-send, the export helper that also stores the DICOM files on an archive: `yomitas export
// --send` execs it as it would yomitas-export, with the request as its only argument. It alone
// links DCMTK's network module.
#include "host/export/helper/helper_run.h"
#include "host/export/send/dicom_sender.h"

int main(int argc, char** argv) {
  return yomitas::exporting::runExportHelper(argc, argv, "yomitas-send",
                                             yomitas::exporting::sendDicomFiles);
}
