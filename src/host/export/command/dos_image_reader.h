// Reading a batch's images as the viewer reads them: the program's own image file code on a
// stand-in machine whose drive A: is the image's folder. A reader keeps its machine while its
// images come from one folder, so the DOS layer names that folder once, not once per image.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/batch/batch_plan.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "viewer/count_image.h"
#include "viewer/image_file.h"

namespace yomitas::exporting {

class DosImageReader {
 public:
  // Reads the job's image, A:\ and its DOS name, into image: nothing when it was read, or why
  // not (the DOS error the read met). A file longer than the image gives its first 65,536 bytes.
  std::optional<std::string> read(const host::BatchJob& job, viewer::CountImage& image);

 private:
  platform::VirtualClock clock_;
  std::filesystem::path drive_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<viewer::ImageFile> file_;
};

}  // namespace yomitas::exporting
