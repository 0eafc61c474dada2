/*
 * Turns a batch job into a path on an emulated drive A:, reads it through the viewer's image code,
 * and converts a nonzero status into a reason text.
 */
#include "host/export/command/dos_image_reader.h"

#include <cstdint>
#include <span>

#include "host/batch/read_problem.h"

namespace yomitas::exporting {

std::optional<std::string> DosImageReader::read(const host::BatchJob& job,
                                                viewer::CountImage& image) {
  if (!machine_ || drive_ != job.drive) {
    // The image file was built on the old machine's DOS layer, so it goes first.
    file_.reset();
    machine_.reset();
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', job.drive, job.drive_names}};
    machine_ = std::make_unique<platform::Machine>(settings, clock_);
    file_ = std::make_unique<viewer::ImageFile>(machine_->dos());
    drive_ = job.drive;
  }
  // A DOS name of SCAN.IMG gives A:\SCAN.IMG, passed below as bytes without the terminating null.
  const std::string path = "A:\\" + job.dos_name;
  int32_t maximum = 0;
  int32_t status = 0;
  file_->ReadImage(std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()), image,
                   maximum, status);
  if (status != 0) {
    return host::imageReadProblem(status, machine_->dos().lastHostError());
  }
  return std::nullopt;
}

}  // namespace yomitas::exporting
