// What the Python package asks of the program: an image read through the viewer's own image file
// code on a stand-in machine, and an image rendered by the render command's own session, each
// planned as the batch commands plan a file named on their command line. No Python here: the
// module in module/ turns these into NumPy arrays and Python's errors and warnings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/batch/batch_plan.h"
#include "host/render/render_keys.h"
#include "viewer/count_image.h"
#include "viewer/display_lut.h"

namespace yomitas::python {

struct ReadCounts {
  viewer::CountImage image{};
  std::optional<std::string> problem;  // why it was not read, as the command line says it
  std::optional<std::string> note;     // a longer file: only its first 65,536 bytes were read
};

// Reads the image file at path as `yomitas export` reads it.
ReadCounts readCounts(const std::filesystem::path& path);

// What a render gives back: the screen or the picture as RGB or as the PNG's palette indices
// and palette, or the printed page as the grey levels its PNG holds.
struct RenderRequest {
  host::RenderWindow window;
  bool picture = false;    // only the picture, not the whole screen
  bool hard_copy = false;  // the page COPY prints, not the screen
  bool indexed = false;    // palette indices and the palette, not RGB
};

struct RenderedPixels {
  int width = 0;
  int height = 0;
  int channels = 3;              // 3 for RGB; 1 for indices or grey levels
  std::vector<uint8_t> pixels;   // channels bytes a pixel, rows from the top
  std::vector<uint8_t> palette;  // indexed: 3 bytes (R, G, B) an entry
  std::optional<std::string> problem;
  std::optional<std::string> note;
};

// The image file at path as `yomitas render` draws it.
RenderedPixels renderCounts(const std::filesystem::path& path, const RenderRequest& request);

// The same for samples held in memory: they are written as IMAGE.IMG to a folder of their own,
// rendered and the folder removed.
RenderedPixels renderCounts(const viewer::CountImage& image, const RenderRequest& request);

// One planned image read or rendered, with nothing asked of the plan again.
ReadCounts readCounts(const host::BatchJob& job);
RenderedPixels renderCounts(const host::BatchJob& job, const RenderRequest& request);

struct SetAside {
  std::filesystem::path source;
  std::string reason;
};

// A folder's plan in plain values, to be sent to another process and made into the same
// FolderImages there without listing any folder again: each folder's host entry names as its
// DOS names were made from them, and each image as it was planned.
struct FolderPlan {
  struct Drive {
    std::filesystem::path directory;
    std::vector<std::string> host_names;
  };
  struct Image {
    std::filesystem::path source;
    std::filesystem::path output_stem;
    std::size_t drive = 0;  // into drives
    std::string dos_name;
    std::optional<std::string> typed_path;  // the DOS path typed, or else the row picked
    int rows_down = 0;
  };
  std::vector<Drive> drives;
  std::vector<Image> images;
  std::vector<SetAside> set_aside;
};

// What the summary of `yomitas export` says of an image, and where the DICOM file-set numbers it.
struct ImageSummary {
  uint64_t size_bytes = 0;
  int32_t max_counts = 0;
  uint64_t total_counts = 0;
  uint64_t nonzero_samples = 0;
  std::size_t series = 0;    // its folder, from 1 in the order the walk reaches them
  std::size_t instance = 0;  // from 1 in its folder's chooser order
  std::optional<std::string> problem;
};

// A folder's images as the batch commands plan them (with recursive, its subfolders' too), in
// the order the file chooser lists them, the order export numbers them in: each folder in the
// order the walk reaches it, and in a folder by the chooser's sort of DOS names. Throws
// std::invalid_argument when the folder cannot be read.
class FolderImages {
 public:
  FolderImages(const std::filesystem::path& folder, bool recursive);
  // The folder planned elsewhere: nothing is listed.
  explicit FolderImages(const FolderPlan& plan);

  std::size_t size() const { return jobs_.size(); }
  // Throws std::out_of_range past the end.
  const host::BatchJob& job(std::size_t index) const;
  // The files the plan set aside, with why.
  const std::vector<SetAside>& setAside() const { return set_aside_; }
  FolderPlan plan() const;
  // The image read, and the summary's figures of it.
  ImageSummary summary(std::size_t index) const;
  // Images start to stop (not included) read into samples, 65,536 bytes each, as export reads
  // a batch: one machine for each run of images of one folder. Gives, per image, why it was not
  // read (its samples then zero). Throws std::out_of_range past the end, or when samples does not
  // hold the images.
  std::vector<std::optional<std::string>> readRange(std::size_t start, std::size_t stop,
                                                    std::span<uint8_t> samples) const;

 private:
  void sortAsListed();

  std::vector<host::BatchJob> jobs_;
  std::vector<std::size_t> series_;    // per job, from 1
  std::vector<std::size_t> instance_;  // per job, from 1
  std::vector<SetAside> set_aside_;
};

// The largest sample, as the viewer shows it after "MAX COUNTS=".
int32_t maxCounts(const viewer::CountImage& image);

// The display window's band table over the viewer's 16 colours.
viewer::DisplayLut windowTable(int32_t level, int32_t width);

// A colour scale by number 1..5 or name (grey, rainbow, hot, green, blue, in any case); nothing
// for any other text.
std::optional<int> colourScaleNumber(const std::string& text);

// The scale's 16 colours as 8-bit red, green and blue, as the screen PNGs hold them.
std::vector<uint8_t> colourScaleRgb(int scale);

}  // namespace yomitas::python
