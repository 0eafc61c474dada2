// What the Python package asks of the program: an image read through the viewer's own image file
// code on a stand-in machine, and an image rendered by the render command's own session, each
// planned as the batch commands plan a file named on their command line. No Python here: the
// module in module/ turns these into NumPy arrays and Python's errors and warnings.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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

struct RenderedPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top
  std::optional<std::string> problem;
  std::optional<std::string> note;
};

// The image file at path as `yomitas render` draws it: the whole screen, or only the picture.
RenderedPixels renderCounts(const std::filesystem::path& path, const host::RenderWindow& window,
                            bool picture);

// The same for samples held in memory: they are written to a folder of their own, rendered and
// the folder removed.
RenderedPixels renderCounts(const viewer::CountImage& image, const host::RenderWindow& window,
                            bool picture);

// One planned image read or rendered, with nothing asked of the plan again.
ReadCounts readCounts(const host::BatchJob& job);
RenderedPixels renderCounts(const host::BatchJob& job, const host::RenderWindow& window,
                            bool picture);

struct SetAside {
  std::filesystem::path source;
  std::string reason;
};

// A folder's images as the batch commands plan them (with recursive, its subfolders' too), in
// the order the file chooser lists them: each folder in the order the walk reaches it, and in a
// folder by the chooser's sort of DOS names. Throws std::invalid_argument when the folder cannot
// be read.
class FolderImages {
 public:
  FolderImages(const std::filesystem::path& folder, bool recursive);

  std::size_t size() const { return jobs_.size(); }
  // Throws std::out_of_range past the end.
  const host::BatchJob& job(std::size_t index) const;
  // The files the plan set aside, with why.
  const std::vector<SetAside>& setAside() const { return set_aside_; }

 private:
  std::vector<host::BatchJob> jobs_;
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
