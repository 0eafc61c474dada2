/*
 * Converts a time in seconds to the process's local zone once and formats all four texts from that
 * one result, so they agree with each other. A time that cannot be converted, or whose year needs
 * more than four digits, ends in an ExportError.
 */
#include "host/export/formats/local_time.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "host/export/formats/export_error.h"

namespace yomitas::exporting {

LocalStamp localStamp(const FileTime& time) {
  const auto seconds = static_cast<std::time_t>(time.seconds);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) {
    throw ExportError("a modification time out of range: " + std::to_string(time.seconds));
  }
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 mean January 2024.
  const int year = local.tm_year + 1900;
  const int month = local.tm_mon + 1;
  if (year < 0 || year > 9999) {
    // DICOM's dates and TIFF's DateTime have four digits for the year.
    throw ExportError("a modification time outside the years 0 to 9999: " +
                      std::to_string(time.seconds));
  }
  char date[64];
  char clock[64];
  char offset[64];
  char tiff[96];
  std::snprintf(date, sizeof date, "%04d%02d%02d", year, month, local.tm_mday);
  std::snprintf(clock, sizeof clock, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
  // The sign is written apart and the digits come from the absolute value: -12600 seconds is -210
  // minutes, giving -0330.
  const long east_minutes = local.tm_gmtoff / 60;
  std::snprintf(offset, sizeof offset, "%c%02ld%02ld", east_minutes < 0 ? '-' : '+',
                std::labs(east_minutes) / 60, std::labs(east_minutes) % 60);
  std::snprintf(tiff, sizeof tiff, "%04d:%02d:%02d %02d:%02d:%02d", year, month, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return {date, clock, offset, tiff};
}

}  // namespace yomitas::exporting
