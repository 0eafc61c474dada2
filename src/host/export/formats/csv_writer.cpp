#include "host/export/formats/csv_writer.h"

#include <optional>

#include <array>
#include <cstdio>
#include <cstring>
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

// A count's digits and the comma after it, and how many bytes they take: each count of an image
// is one copy of four bytes and a step of its length.
struct CountText {
  std::array<char, 4> text{};
  uint8_t length = 0;
};

constexpr std::array<CountText, 256> countTexts() {
  std::array<CountText, 256> texts{};
  for (std::size_t count = 0; count < texts.size(); ++count) {
    CountText& entry = texts[count];
    const std::array<std::size_t, 3> places = {100, 10, 1};
    for (const std::size_t place : places) {
      if (count >= place || place == 1) {
        entry.text[entry.length++] = static_cast<char>('0' + count / place % 10);
      }
    }
    entry.text[entry.length++] = ',';
  }
  return texts;
}

constexpr std::array<CountText, 256> kCountTexts = countTexts();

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

std::vector<uint8_t> encodeCountsCsv(const SourceImage& image) {
  // The longest text: three digits and a separator for each count, and a line feed after each
  // row. A count's four bytes are copied whole, and never reach past it.
  std::vector<uint8_t> text(viewer::kImageBytes * 4 + viewer::kImageSide);
  uint8_t* out = text.data();
  const uint8_t* sample = image.samples.data();
  for (std::size_t y = 0; y < viewer::kImageSide; ++y) {
    for (std::size_t x = 0; x < viewer::kImageSide; ++x) {
      const CountText& count = kCountTexts[*sample++];
      std::memcpy(out, count.text.data(), count.text.size());
      out += count.length;
    }
    out[-1] = static_cast<uint8_t>(kLineEnd[0]);  // over the row's last comma
    *out++ = static_cast<uint8_t>(kLineEnd[1]);
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

std::string summaryHeader() {
  return "path,dos_name,size_bytes,max_counts,total_counts,mean_counts,nonzero_samples,output,"
         "file_id,frame" +
         std::string(kLineEnd);
}

std::string summaryRow(const SourceImage& image, std::string_view output, std::string_view file_id,
                       std::size_t frame) {
  return summaryRow(summaryCounts(image), output, file_id, frame);
}

std::string summaryCounts(const SourceImage& image) {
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
  return csvField(image.path_text) + "," + csvField(image.dos_name) + "," +
         std::to_string(image.size_bytes) + "," + shownMaximum(counts) + "," +
         std::to_string(total) + "," + mean + "," + std::to_string(nonzero);
}

std::string summaryRow(std::string_view counts, std::string_view output, std::string_view file_id,
                       std::size_t frame) {
  return std::string(counts) + "," + csvField(output) + "," + csvField(file_id) + "," +
         (frame == 0 ? "" : std::to_string(frame)) + std::string(kLineEnd);
}

std::string frameMapHeader(bool sources) {
  return (sources ? "frame,dos_name,source" : "frame,dos_name") + std::string(kLineEnd);
}

std::string frameMapRow(std::size_t frame, std::string_view dos_name,
                        std::optional<std::string_view> source) {
  return std::to_string(frame) + "," + csvField(dos_name) +
         (source ? "," + csvField(*source) : std::string()) + std::string(kLineEnd);
}

std::string withSentColumn(std::string_view line, std::string_view sent) {
  std::string text(line.substr(0, line.size() - kLineEnd.size()));
  return text + "," + csvField(sent) + std::string(kLineEnd);
}

}  // namespace yomitas::exporting
