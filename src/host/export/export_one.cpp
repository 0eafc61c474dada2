// yomitas-export-one FORMAT OUT FILE.IMG...: writes the given images in one format to OUT, with
// the default settings, for timing the writers as whole processes. FORMAT is dicom, nifti, tiff,
// png, csv or summary; several files make one stack (dicom, nifti, tiff). Files are read
// straight from the host here, not through the program's DOS layer as the export command does.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/export/csv_writer.h"
#include "host/export/dicom_writer.h"
#include "host/export/export_error.h"
#include "host/export/name_uid.h"
#include "host/export/nifti_writer.h"
#include "host/export/output_file.h"
#include "host/export/png_writer.h"
#include "host/export/tiff_writer.h"

namespace {

using namespace yomitas;

viewer::CountImage readImage(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  viewer::CountImage image{};
  in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size()));
  // A file shorter than the image fails here. A longer one passes, because the read asks for the
  // image's size and leaves the rest of the file alone.
  if (in.gcount() != static_cast<std::streamsize>(image.size())) {
    throw exporting::ExportError("not a whole image: " + path);
  }
  return image;
}

exporting::SourceImage describe(const std::string& path, const viewer::CountImage& samples) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    throw exporting::ExportError("cannot stat " + path);
  }
  // The path is split at its last slash: "a/b.img" gives the folder "a" and the name "B.IMG",
  // while a bare "b.img" gets the folder ".".
  const std::size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Only ASCII letters are raised, by arithmetic rather than by locale, so the bytes of other
  // characters stay as they are.
  for (char& c : name) {
    c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return {samples,
          path,
          name,
          slash == std::string::npos ? "." : path.substr(0, slash),
          {status.st_mtim.tv_sec, static_cast<int32_t>(status.st_mtim.tv_nsec)},
          static_cast<uint64_t>(status.st_size)};
}

// images must not be empty, since the first one names the folder; main's argument count ensures
// that. The study and series UIDs come from this folder alone, even when later files lie
// elsewhere.
void run(const std::string& format, const std::string& out,
         std::vector<exporting::SourceImage>& images) {
  const exporting::ExportSettings settings;
  const std::string folder = images.front().folder;
  const std::vector<std::string> folders = {folder};
  const exporting::DicomPlace place{exporting::studyUid(folders), exporting::seriesUid(folder), 1};
  exporting::Warnings warnings;
  if (format == "dicom") {
    warnings = images.size() == 1
                   ? exporting::writeDicomImage(out, images.front(), settings, place)
                   : exporting::writeDicomStack(out, images, folder, settings, place);
  } else if (format == "nifti") {
    // A single image is described by its own path, a stack by the folder.
    warnings = exporting::writeNifti(out, images, images.size() == 1 ? images.front().path : folder,
                                     settings);
  } else if (format == "tiff") {
    exporting::writeTiff(out, images, settings);
  } else if (format == "png") {
    exporting::writePng(out, images.front());
  } else if (format == "csv") {
    exporting::writeCountsCsv(out, images.front());
  } else if (format == "summary") {
    // The whole table is built in memory, the header and then a row for each image in argument
    // order, and written in one call.
    std::string text = exporting::summaryHeader();
    for (const auto& image : images) {
      text += exporting::summaryRow(image, "");
    }
    exporting::writeWholeFile(
        out, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  } else {
    throw exporting::ExportError("no such format: " + format);
  }
  // Warnings are printed after the output has been written and leave the exit status at 0.
  for (const auto& warning : warnings) {
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program's name, the format, the output and at least one file make four arguments. Too few
  // end with status 2, a failed export with 1.
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s dicom|nifti|tiff|png|csv|summary OUT FILE.IMG...\n", argv[0]);
    return 2;
  }
  try {
    std::vector<viewer::CountImage> samples;
    // Room for every file is reserved up front, so push_back never reallocates and the reference
    // handed to describe for an earlier image stays valid while later ones are read.
    samples.reserve(static_cast<std::size_t>(argc - 3));
    std::vector<exporting::SourceImage> images;
    for (int k = 3; k < argc; ++k) {
      samples.push_back(readImage(argv[k]));
      images.push_back(describe(argv[k], samples.back()));
    }
    run(argv[1], argv[2], images);
  } catch (const exporting::ExportError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
