// The export writers on one sample image: each format encoded in memory by the encoder its
// executable runs, and written to a file as the command writes it (a new file that takes its name
// when whole); and what DCMTK's data dictionary costs to load, from Debian's dictionary files and
// from the built-in one.
#include <benchmark/benchmark.h>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/export/formats/basic_encoders.h"
#include "host/export/formats/dicom_identity.h"
#include "host/export/formats/helper_encoders.h"
#include "host/support/replace_file.h"

namespace {

using namespace yomitas;

// The element count is passed to read as a byte count, which fills the image only while an element
// is one byte. Bytes that the file does not supply stay zero from the initializer, and no error is
// raised.
viewer::CountImage sample() {
  viewer::CountImage image{};
  std::ifstream in(std::string(YOMITAS_SOURCE_DIR) + "/data/ECHODATA/CT01.IMG", std::ios::binary);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return image;
}

// The static lives until the program exits, so the returned reference stays valid in every
// benchmark.
const viewer::CountImage& image() {
  static const viewer::CountImage loaded = sample();  // read once, never changed
  return loaded;
}

exporting::SourceImage source() {
  return {image(), "data/ECHODATA/CT01.IMG", "CT01.IMG",     "data/ECHODATA", {1700000000, 0},
          65536,   "data/ECHODATA/CT01.IMG", "data/ECHODATA"};
}

std::vector<uint8_t> encode(exporting::ExportFormat format) {
  const auto one = source();
  const exporting::ExportOutput output{std::span(&one, 1), false, one.folder, {}};
  const exporting::EncoderSet& encoders =
      exporting::formatRow(format).writer == exporting::FormatWriter::kHelper
          ? exporting::helperEncoders()
          : exporting::basicEncoders();
  exporting::Warnings warnings;
  return encoders.encoderOf(format)(output, {}, warnings);
}

void BM_Encode(benchmark::State& state, exporting::ExportFormat format) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(encode(format));
  }
}

void BM_EncodeAndWrite(benchmark::State& state, exporting::ExportFormat format) {
  std::string pattern = (std::filesystem::temp_directory_path() / "yomitas-bench-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  for (auto _ : state) {
    const std::vector<uint8_t> bytes = encode(format);
    host::replaceFile(folder / "out",
                      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  std::filesystem::remove_all(folder);
}

// The digest each image's series is named with, taken of every image before any is written.
void BM_ContentDigest(benchmark::State& state) {
  const auto one = source();
  for (auto _ : state) {
    benchmark::DoNotOptimize(exporting::contentDigest(one.samples));
  }
}

// A dictionary of its own each time, as a process's first DICOM attribute loads the global one.
void BM_DictionaryLoad(benchmark::State& state, bool builtin) {
  std::size_t entries = 0;
  for (auto _ : state) {
    // The flags select the built-in and the external dictionary, and exactly one is set: builtin =
    // false gives (false, true), the files alone. The destructor runs within the iteration and is
    // timed too.
    DcmDataDictionary dictionary(builtin, !builtin);
    entries = static_cast<std::size_t>(dictionary.numberOfEntries());
  }
  // A count of 0 reveals a load that found no dictionary, whose time would mean little.
  state.counters["entries"] = static_cast<double>(entries);
}

BENCHMARK_CAPTURE(BM_Encode, dicom, exporting::ExportFormat::kDicom);
BENCHMARK_CAPTURE(BM_Encode, nifti, exporting::ExportFormat::kNifti);
BENCHMARK_CAPTURE(BM_Encode, tiff, exporting::ExportFormat::kTiff);
BENCHMARK_CAPTURE(BM_Encode, png, exporting::ExportFormat::kPng);
BENCHMARK_CAPTURE(BM_Encode, csv, exporting::ExportFormat::kCsv);
BENCHMARK_CAPTURE(BM_EncodeAndWrite, dicom, exporting::ExportFormat::kDicom);
BENCHMARK_CAPTURE(BM_EncodeAndWrite, nifti, exporting::ExportFormat::kNifti);
BENCHMARK_CAPTURE(BM_EncodeAndWrite, tiff, exporting::ExportFormat::kTiff);
BENCHMARK_CAPTURE(BM_EncodeAndWrite, png, exporting::ExportFormat::kPng);
BENCHMARK_CAPTURE(BM_EncodeAndWrite, csv, exporting::ExportFormat::kCsv);
BENCHMARK(BM_ContentDigest);
BENCHMARK_CAPTURE(BM_DictionaryLoad, external_files, false);
BENCHMARK_CAPTURE(BM_DictionaryLoad, builtin, true);

}  // namespace

BENCHMARK_MAIN();
