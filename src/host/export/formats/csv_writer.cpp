#include "host/export/formats/csv_writer.h"

#include <charconv>
#include <cstdio>
#include <span>

#include "viewer/image_file.h"
#include "viewer/number_text.h"

namespace yomitas::exporting {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// "MAX COUNTS=" shows the maximum right-justified in five places; the summary holds the same
// digits without the blanks.
std::string shownMaximum(const viewer::CountImage& image) {
  const auto field = viewer::rightJustified<5>(viewer::maximumCount(image));
  std::string text;
  for (std::size_t k = 0; k < field.size(); ++k) {
    if (field[k] != ' ') {
      text.push_back(static_cast<char>(field[k]));
    }
  }
  return text;
}

}  // namespace

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string field = "\"";
  for (const char c : text) {
    field += c == '"' ? "\"\"" : std::string(1, c);
  }
  return field + "\"";
}

std::string encodeCountsCsv(const SourceImage& image) {
  std::string text;
  text.reserve(viewer::kImageBytes * 4 + viewer::kImageSide * 2);
  char number[4];
  for (std::size_t at = 0; at < viewer::kImageBytes; ++at) {
    const auto end = std::to_chars(number, number + sizeof number, image.samples[at]).ptr;
    text.append(number, end);
    text += (at + 1) % viewer::kImageSide == 0 ? kLineEnd : ",";
  }
  return text;
}

std::string summaryHeader() {
  return "path,dos_name,size_bytes,max_counts,total_counts,mean_counts,nonzero_samples,output" +
         std::string(kLineEnd);
}

std::string summaryRow(const SourceImage& image, std::string_view output) {
  // The array the viewer reads the file into: the maximum comes from the viewer's own code.
  viewer::CountImage counts{};
  std::copy(image.samples.begin(), image.samples.end(), counts.begin());
  uint64_t total = 0;
  uint64_t nonzero = 0;
  for (const uint8_t sample : counts) {
    total += sample;
    nonzero += sample != 0 ? 1 : 0;
  }
  char mean[32];
  std::snprintf(mean, sizeof mean, "%.4f",
                static_cast<double>(total) / static_cast<double>(viewer::kImageBytes));
  return csvField(image.path) + "," + csvField(image.dos_name) + "," +
         std::to_string(image.size_bytes) + "," + shownMaximum(counts) + "," +
         std::to_string(total) + "," + mean + "," + std::to_string(nonzero) + "," +
         csvField(output) + std::string(kLineEnd);
}

std::string withSentColumn(std::string_view line, std::string_view sent) {
  std::string text(line.substr(0, line.size() - kLineEnd.size()));
  return text + "," + csvField(sent) + std::string(kLineEnd);
}

}  // namespace yomitas::exporting
