// The export writers on one sample image: each format encoded in memory, and written to a file
// through the checked writer; and what DCMTK's data dictionary costs to load, from Debian's
// dictionary files and from the built-in one.
#include <benchmark/benchmark.h>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/export/formats/csv_writer.h"
#include "host/export/formats/dicom_writer.h"
#include "host/export/formats/name_uid.h"
#include "host/export/formats/nifti_writer.h"
#include "host/export/formats/output_file.h"
#include "host/export/formats/png_writer.h"
#include "host/export/formats/tiff_writer.h"

namespace {

using namespace yomitas;

viewer::CountImage sample() {
  viewer::CountImage image{};
  std::ifstream in(std::string(YOMITAS_SOURCE_DIR) + "/data/ECHODATA/CT01.IMG", std::ios::binary);
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  return image;
}

const viewer::CountImage& image() {
  static const viewer::CountImage loaded = sample();  // read once, never changed
  return loaded;
}

exporting::SourceImage source() {
  return {image(), "data/ECHODATA/CT01.IMG", "CT01.IMG", "data/ECHODATA", {1700000000, 0}, 65536};
}

const exporting::DicomPlace kPlace{"2.25.1", "2.25.2", 1};

std::vector<uint8_t> encode(const std::string& format) {
  const auto one = source();
  const std::vector<exporting::SourceImage> frames = {one};
  exporting::Warnings warnings;
  if (format == "dicom") {
    return exporting::encodeDicomImage(one, {}, kPlace, warnings);
  }
  if (format == "nifti") {
    return exporting::encodeNifti(frames, one.path, {}, warnings);
  }
  if (format == "tiff") {
    return exporting::encodeTiff(frames, {});
  }
  if (format == "png") {
    return exporting::encodePng(one);
  }
  const std::string text = exporting::encodeCountsCsv(one);
  return {text.begin(), text.end()};
}

void BM_Encode(benchmark::State& state, const std::string& format) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(encode(format));
  }
}

void BM_EncodeAndWrite(benchmark::State& state, const std::string& format) {
  std::string pattern = (std::filesystem::temp_directory_path() / "yomitas-bench-XXXXXX").string();
  const std::filesystem::path folder = mkdtemp(pattern.data());
  for (auto _ : state) {
    exporting::writeWholeFile(folder / "out", encode(format));
  }
  std::filesystem::remove_all(folder);
}

void BM_InstanceUid(benchmark::State& state) {
  const auto one = source();
  for (auto _ : state) {
    benchmark::DoNotOptimize(exporting::instanceUid(one));
  }
}

// A dictionary of its own each time, as a process's first DICOM attribute loads the global one.
void BM_DictionaryLoad(benchmark::State& state, bool builtin) {
  std::size_t entries = 0;
  for (auto _ : state) {
    DcmDataDictionary dictionary(builtin, !builtin);
    entries = static_cast<std::size_t>(dictionary.numberOfEntries());
  }
  state.counters["entries"] = static_cast<double>(entries);
}

BENCHMARK_CAPTURE(BM_Encode, dicom, std::string("dicom"));
BENCHMARK_CAPTURE(BM_Encode, nifti, std::string("nifti"));
BENCHMARK_CAPTURE(BM_Encode, tiff, std::string("tiff"));
BENCHMARK_CAPTURE(BM_Encode, png, std::string("png"));
BENCHMARK_CAPTURE(BM_Encode, csv, std::string("csv"));
BENCHMARK_CAPTURE(BM_EncodeAndWrite, dicom, std::string("dicom"));
BENCHMARK_CAPTURE(BM_EncodeAndWrite, nifti, std::string("nifti"));
BENCHMARK_CAPTURE(BM_EncodeAndWrite, tiff, std::string("tiff"));
BENCHMARK_CAPTURE(BM_EncodeAndWrite, png, std::string("png"));
BENCHMARK_CAPTURE(BM_EncodeAndWrite, csv, std::string("csv"));
BENCHMARK(BM_InstanceUid);
BENCHMARK_CAPTURE(BM_DictionaryLoad, external_files, false);
BENCHMARK_CAPTURE(BM_DictionaryLoad, builtin, true);

}  // namespace

BENCHMARK_MAIN();
