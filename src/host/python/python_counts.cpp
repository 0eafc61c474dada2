#include "host/python/python_counts.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>

#include "filechooser/file_entry.h"
#include "host/batch/read_problem.h"
#include "host/batch/scratch_directory.h"
#include "host/render/render_session.h"
#include "host/render/scale_names.h"
#include "platform/clock.h"
#include "platform/machine.h"
#include "viewer/colour_scale_table.h"
#include "viewer/image_file.h"

namespace yomitas::python {
namespace {

namespace fs = std::filesystem;

// The five scales in the order the colour command walks them.
constexpr int kColourCount = 16;

// The one file planned as a batch command plans a file it is given: its job, or why not.
struct PlannedFile {
  std::optional<host::BatchJob> job;
  std::optional<std::string> problem;
  std::optional<std::string> note;
};

PlannedFile planFile(const fs::path& path) {
  PlannedFile planned;
  std::error_code ignored;
  if (fs::is_directory(path, ignored)) {
    planned.problem = "is a directory";  // a batch would walk it; here one image is asked for
    return planned;
  }
  host::BatchPlan plan = host::planBatch({path}, false);
  if (!plan.problems.empty()) {
    planned.problem = plan.problems.front().reason;
  } else if (!plan.folder_problems.empty()) {
    planned.problem = plan.folder_problems.front().reason;
  } else if (plan.jobs.empty()) {
    planned.problem = "is not an image file";
  } else {
    planned.job = std::move(plan.jobs.front());
  }
  if (!plan.notes.empty()) {
    planned.note = plan.notes.front().reason;
  }
  return planned;
}

// The viewer's PNG as rows of RGB, read back through libpng.
RenderedPixels decodedPng(const std::string& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RenderedPixels pixels;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    pixels.problem = std::string("its PNG cannot be read back: ") + image.message;
    return pixels;
  }
  image.format = PNG_FORMAT_RGB;
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  pixels.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.rgb.data(), 0, nullptr) == 0) {
    pixels.problem = std::string("its PNG cannot be read back: ") + image.message;
    pixels.rgb.clear();
  }
  png_image_free(&image);
  return pixels;
}

// The name as the chooser's listing compares it: the base name in its 8 blank-padded bytes.
std::array<uint8_t, filechooser::kEntryNameBytes> chooserName(std::string_view dos_name) {
  std::array<uint8_t, filechooser::kEntryNameBytes> base{};
  base.fill(' ');
  const std::string_view stem = dos_name.substr(0, dos_name.find('.'));
  std::copy_n(stem.begin(), std::min(stem.size(), base.size()), base.begin());
  return base;
}

}  // namespace

ReadCounts readCounts(const host::BatchJob& job) {
  ReadCounts read;
  platform::VirtualClock clock;
  platform::MachineSettings settings;
  settings.drives = {platform::DriveMapping{'A', job.drive, job.drive_names}};
  platform::Machine machine(settings, clock);
  viewer::ImageFile file(machine.dos());
  const std::string dos_path = "A:\\" + job.dos_name;
  int32_t maximum = 0;
  int32_t status = 0;
  file.ReadImage(std::span(reinterpret_cast<const uint8_t*>(dos_path.data()), dos_path.size()),
                 read.image, maximum, status);
  if (status != 0) {
    read.problem = host::imageReadProblem(status, machine.dos().lastHostError());
  }
  return read;
}

ReadCounts readCounts(const fs::path& path) {
  PlannedFile planned = planFile(path);
  if (!planned.job) {
    ReadCounts failed;
    failed.problem = planned.problem;
    return failed;
  }
  ReadCounts read = readCounts(*planned.job);
  read.note = planned.note;
  return read;
}

RenderedPixels renderCounts(const host::BatchJob& job, const host::RenderWindow& window,
                            bool picture) {
  host::RenderSettings settings;
  settings.window = window;
  settings.picture = picture;
  const host::RenderedImage rendered = host::renderImage(job, settings, {});
  if (!rendered.drawn) {
    RenderedPixels failed;
    failed.problem = rendered.reason;
    return failed;
  }
  return decodedPng(rendered.png);
}

RenderedPixels renderCounts(const fs::path& path, const host::RenderWindow& window, bool picture) {
  PlannedFile planned = planFile(path);
  if (!planned.job) {
    RenderedPixels failed;
    failed.problem = planned.problem;
    return failed;
  }
  RenderedPixels pixels = renderCounts(*planned.job, window, picture);
  pixels.note = planned.note;
  return pixels;
}

RenderedPixels renderCounts(const viewer::CountImage& image, const host::RenderWindow& window,
                            bool picture) {
  const host::ScratchDirectory scratch(fs::temp_directory_path());
  const fs::path file = scratch.path() / "IMAGE.IMG";
  {
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out) {
      RenderedPixels failed;
      failed.problem = "cannot be written to " + file.string() + " for the viewer to read";
      return failed;
    }
  }
  return renderCounts(file, window, picture);
}

FolderImages::FolderImages(const fs::path& folder, bool recursive) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    const bool missing = !error && !fs::exists(folder, error);
    throw std::invalid_argument(folder.string() + ": " +
                                (error     ? error.message()
                                 : missing ? std::string("No such file or directory")
                                           : std::string("is not a folder")));
  }
  host::BatchPlan plan = host::planBatch({folder}, recursive);
  if (!plan.folder_problems.empty()) {
    throw std::invalid_argument(plan.folder_problems.front().source.string() + ": " +
                                plan.folder_problems.front().reason);
  }
  // Each folder keeps its place in the walk; within it the images go as the chooser lists them.
  std::map<fs::path, std::size_t> folder_place;
  for (const host::BatchJob& job : plan.jobs) {
    folder_place.try_emplace(job.drive, folder_place.size());
  }
  jobs_ = std::move(plan.jobs);
  std::stable_sort(jobs_.begin(), jobs_.end(),
                   [&folder_place](const host::BatchJob& a, const host::BatchJob& b) {
                     const std::size_t place_a = folder_place.at(a.drive);
                     const std::size_t place_b = folder_place.at(b.drive);
                     if (place_a != place_b) {
                       return place_a < place_b;
                     }
                     return chooserName(a.dos_name) < chooserName(b.dos_name);
                   });
  for (const host::BatchProblem& problem : plan.problems) {
    set_aside_.push_back({problem.source, problem.reason});
  }
}

const host::BatchJob& FolderImages::job(std::size_t index) const {
  if (index >= jobs_.size()) {
    throw std::out_of_range("image " + std::to_string(index) + " of a folder of " +
                            std::to_string(jobs_.size()));
  }
  return jobs_[index];
}

int32_t maxCounts(const viewer::CountImage& image) {
  return viewer::maximumCount(image);
}

viewer::DisplayLut windowTable(int32_t level, int32_t width) {
  viewer::DisplayLut lut{};
  viewer::BuildDisplayLut(level, width, kColourCount, lut);
  return lut;
}

std::optional<int> colourScaleNumber(const std::string& text) {
  return host::colourScaleNumber(text);
}

std::vector<uint8_t> colourScaleRgb(int scale) {
  std::vector<uint8_t> rgb;
  rgb.reserve(std::size_t{viewer::kScaleEntries} * 3);
  for (const auto& entry : viewer::kColourScales) {
    const viewer::Rgb& colour = entry.at(static_cast<std::size_t>(scale - 1));
    // A 4-bit level n is 17 n in 8 bits, as the frame composer spreads it.
    for (const int32_t level : {colour.red, colour.green, colour.blue}) {
      rgb.push_back(static_cast<uint8_t>(level * 17));
    }
  }
  return rgb;
}

}  // namespace yomitas::python
