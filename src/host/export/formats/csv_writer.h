// Counts as text: an image as 256 lines of 256 comma-separated counts, row 0 first, and the
// summary table's header and rows. Both are CSV as RFC 4180 has it (UTF-8, CRLF line ends,
// a field holding a comma, a quote or a line end quoted, its quotes doubled).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

std::string encodeCountsCsv(const SourceImage& image);

// The summary's first line.
std::string summaryHeader();

// One image's line: the path given, its DOS name, its size, the maximum as the viewer's
// "MAX COUNTS=" line shows it, the total and mean of the counts, how many are not zero, and
// the file it was exported to (empty when none).
std::string summaryRow(const SourceImage& image, std::string_view output);

// A header or row of the summary with one more field at its end: with --send, "sent" in the
// header and "yes" or why not in each row.
std::string withSentColumn(std::string_view line, std::string_view sent);

// A field as RFC 4180 writes it.
std::string csvField(std::string_view text);

}  // namespace yomitas::exporting
