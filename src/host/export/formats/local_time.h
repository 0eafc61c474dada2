// A file's modification time as local date and time texts, with the offset from UTC in force
// then, for the formats that write dates (DICOM, TIFF).
#pragma once

#include <string>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

struct LocalStamp {
  std::string date;    // YYYYMMDD
  std::string time;    // HHMMSS
  std::string offset;  // +HHMM or -HHMM
  std::string tiff;    // YYYY:MM:DD HH:MM:SS, TIFF's DateTime
};

LocalStamp localStamp(const FileTime& time);

}  // namespace yomitas::exporting
