// Counts as text: an image as 256 lines of 256 comma-separated counts, row 0 first, and the
// summary table's header and rows. Both are CSV as RFC 4180 has it (UTF-8, CRLF line ends,
// a field holding a comma, a quote or a line end quoted, its quotes doubled).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/export/formats/source_image.h"

namespace yomitas::exporting {

// The file's bytes.
std::vector<uint8_t> encodeCountsCsv(const SourceImage& image);

// The summary's first line.
std::string summaryHeader();

// One image's line: the path given (as UTF-8 text), its DOS name, its size, the maximum as the
// viewer's "MAX COUNTS=" line shows it, the total and mean of the counts, how many are not zero,
// and the file it was exported to (empty when none), that file's ID in a DICOM file-set, as the
// DICOMDIR writes it (S0001\I0001; empty without --dicomdir), and its frame's number in that file
// when it is a stack (from 1; 0 gives an empty field).
std::string summaryRow(const SourceImage& image, std::string_view output,
                       std::string_view file_id = {}, std::size_t frame = 0);
// The same line in two steps, for a stack's frame, whose samples are gone by the time its file is
// known: the fields up to the count of non-zero samples, then the line from them.
std::string summaryCounts(const SourceImage& image);
std::string summaryRow(std::string_view counts, std::string_view output, std::string_view file_id,
                       std::size_t frame);

// A stack's frame map: its first line, and one frame's line: its number in the stack (from 1),
// its DOS name, and, with sources (--source-paths), its source's path below the folder named, as
// UTF-8 text. Without them it names no host file: a folder's and a file's names are often a
// patient's, and the summary, the user's own index, maps each DOS name to its source.
std::string frameMapHeader(bool sources);
std::string frameMapRow(std::size_t frame, std::string_view dos_name,
                        std::optional<std::string_view> source);

// A header or row of the summary with one more field at its end: with --send, "sent" in the
// header and "yes" or why not in each row.
std::string withSentColumn(std::string_view line, std::string_view sent);

// A field as RFC 4180 writes it.
std::string csvField(std::string_view text);

}  // namespace yomitas::exporting
