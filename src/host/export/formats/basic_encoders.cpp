/*
 * Ties PNG and CSV to the functions that make their bytes, in one constant set that every caller
 * shares.
 */
#include "host/export/formats/basic_encoders.h"

#include "host/export/formats/csv_writer.h"
#include "host/export/formats/png_writer.h"
#include "host/export/formats/source_text.h"

namespace yomitas::exporting {
namespace {

std::vector<uint8_t> png(const ExportOutput& output, const ExportSettings& settings,
                         Warnings& /*warnings*/) {
  // Takes the first frame alone; output must hold at least one, since front() has no meaning for
  // an empty list.
  const SourceImage& image = output.frames.front();
  return encodePng(image, imageDescription(image, settings));
}

std::vector<uint8_t> csv(const ExportOutput& output, const ExportSettings& /*settings*/,
                         Warnings& /*warnings*/) {
  return encodeCountsCsv(output.frames.front());
}

constexpr std::array<FormatEncoder, 2> kEncoders = {{
    {ExportFormat::kPng, png},
    {ExportFormat::kCsv, csv},
}};
// Checked while compiling, so a change to the table without its encoder here stops the build.
static_assert(encodesWhatItWrites(kEncoders, FormatWriter::kYomitas),
              "yomitas needs one encoder for each format the table says it writes, and no other");

constexpr EncoderSet kSet(kEncoders, DicomNamer{});

}  // namespace

const EncoderSet& basicEncoders() {
  return kSet;
}

}  // namespace yomitas::exporting
