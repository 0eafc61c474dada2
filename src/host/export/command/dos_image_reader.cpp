#include "host/export/command/dos_image_reader.h"

#include <cstdint>
#include <span>

namespace yomitas::exporting {
namespace {

// What a failed read's DOS status means, in the words of a message.
std::string readProblem(int32_t status) {
  switch (status) {
    case platform::dos_error::kFileNotFound:
      return "cannot be read: the DOS layer finds no such file (error 2)";
    case platform::dos_error::kPathNotFound:
      return "cannot be read: the DOS layer finds no such path (error 3)";
    case platform::dos_error::kAccessDenied:
      return "cannot be read: the DOS layer denies access (error 5)";
    case platform::dos_error::kInvalidData:
      return "is short: the viewer reads fewer than its " + std::to_string(viewer::kImageBytes) +
             " bytes (error 13)";
    default:
      return "cannot be read: the viewer's read failed with DOS error " + std::to_string(status);
  }
}

}  // namespace

std::optional<std::string> DosImageReader::read(const host::BatchJob& job,
                                                viewer::CountImage& image) {
  if (!machine_ || drive_ != job.drive) {
    file_.reset();
    machine_.reset();
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', job.drive, job.drive_names}};
    machine_ = std::make_unique<platform::Machine>(settings, clock_);
    file_ = std::make_unique<viewer::ImageFile>(machine_->dos());
    drive_ = job.drive;
  }
  const std::string path = "A:\\" + job.dos_name;
  int32_t maximum = 0;
  int32_t status = 0;
  file_->ReadImage(std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()), image,
                   maximum, status);
  if (status != 0) {
    return readProblem(status);
  }
  return std::nullopt;
}

}  // namespace yomitas::exporting
