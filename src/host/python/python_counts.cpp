/*
 * Turns an image file, samples in memory or a planned folder into plain sample and pixel buffers.
 * A path is first planned into a BatchJob, and reading and rendering work from that job; samples
 * in memory join the same route by way of a scratch file. When one image cannot be read or
 * rendered, the reason comes back as text in the result, while a folder that cannot be used or an
 * index out of range throws. FolderImages sorts its jobs at the end of each constructor, which
 * also numbers them, and its const methods rely on jobs, series and instance numbers staying in
 * step.
 */
#include "host/python/python_counts.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>

#include "filechooser/file_entry.h"
#include "host/batch/read_problem.h"
#include "host/batch/scratch_directory.h"
#include "host/render/render_session.h"
#include "host/render/scale_names.h"
#include "platform/clock.h"
#include "platform/dos_folder_names.h"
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
  // planFile sets either the job or the problem, never both, so callers test the job and may then
  // take the problem as given.
  std::optional<host::BatchJob> job;
  std::optional<std::string> problem;
  std::optional<std::string> note;
};

PlannedFile planFile(const fs::path& path) {
  PlannedFile planned;
  std::error_code ignored;
  // The error is ignored on purpose: a missing or unreadable path counts as no directory here and
  // goes on to the planner, which gives the reason.
  if (fs::is_directory(path, ignored)) {
    planned.problem = "is a directory";  // a batch would walk it; here one image is asked for
    return planned;
  }
  host::BatchPlan plan = host::planBatch({path}, false);
  // The order matters: a reason given by the planner comes before the general "is not an image
  // file", and the jobs are known not to be empty by the time the first is taken.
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

// A PNG's pixels as grey levels, one byte each, read back through libpng.
RenderedPixels decodedGreyPng(const std::string& png) {
  // libpng's simplified interface wants the structure zeroed and its version set before the first
  // call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  RenderedPixels pixels;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
    pixels.problem = std::string("its PNG cannot be read back: ") + image.message;
    return pixels;
  }
  // Set after the header is read, which fills in the file's own format, and before PNG_IMAGE_SIZE,
  // which works from this field. With this format a pixel takes one byte, so the size is width x
  // height.
  image.format = PNG_FORMAT_GRAY;
  pixels.width = static_cast<int>(image.width);
  pixels.height = static_cast<int>(image.height);
  pixels.channels = 1;
  pixels.pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 asks libpng for rows packed without gaps, top row first, which is the layout
  // RenderedPixels promises.
  if (png_image_finish_read(&image, nullptr, pixels.pixels.data(), 0, nullptr) == 0) {
    pixels.problem = std::string("its PNG cannot be read back: ") + image.message;
    // A failed read may have filled part of the buffer, so nothing of it is handed on.
    pixels.pixels.clear();
  }
  png_image_free(&image);
  return pixels;
}

// The screen's pixels as its PNG holds them: the indices and the palette, or each index's
// colour looked up.
RenderedPixels pixelsOf(const host::CompositeIndices& composite, bool indexed) {
  RenderedPixels pixels;
  pixels.width = composite.width;
  pixels.height = composite.height;
  std::vector<uint8_t> palette;
  palette.reserve(composite.palette.size() * 3);
  for (const uint32_t colour : composite.palette) {
    // A colour is 0xRRGGBB, and the casts keep the low byte of each shift: 0xFF8000 gives 255,
    // 128, 0. Bits above the lower 24 are dropped.
    palette.push_back(static_cast<uint8_t>(colour >> 16));
    palette.push_back(static_cast<uint8_t>(colour >> 8));
    palette.push_back(static_cast<uint8_t>(colour));
  }
  if (indexed) {
    pixels.channels = 1;
    pixels.pixels = composite.indices;
    pixels.palette = std::move(palette);
    return pixels;
  }
  pixels.channels = 3;
  pixels.pixels.resize(composite.indices.size() * 3);
  uint8_t* out = pixels.pixels.data();
  for (const uint8_t index : composite.indices) {
    // Index 2 copies palette bytes 6 to 8. The lookup has no bounds check, so each index must be
    // below the number of palette entries.
    std::memcpy(out, palette.data() + std::size_t{index} * 3, 3);
    out += 3;
  }
  return pixels;
}

// The first printed page's PNG, read from the session's pages directory.
std::optional<std::string> firstPagePng(const std::vector<fs::path>& pages) {
  // Pages of other kinds are passed over, and PNG pages after the first are not read. An empty
  // file gives an empty string, which decodedGreyPng then reports as unreadable; no PNG at all
  // gives nothing.
  for (const fs::path& page : pages) {
    if (page.extension() == ".png") {
      std::ifstream in(page, std::ios::binary);
      std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) {
        return std::nullopt;
      }
      return png;
    }
  }
  return std::nullopt;
}

}  // namespace

ReadCounts readCounts(const host::BatchJob& job) {
  ReadCounts read;
  platform::VirtualClock clock;
  platform::MachineSettings settings;
  // Drive A: is the image's own folder, with the DOS names made when it was planned, so that the
  // job's DOS name leads to the same host file without new names being worked out.
  settings.drives = {platform::DriveMapping{'A', job.drive, job.drive_names}};
  platform::Machine machine(settings, clock);
  viewer::ImageFile file(machine.dos());
  const std::string dos_path = "A:\\" + job.dos_name;
  int32_t maximum = 0;
  int32_t status = 0;
  // The path goes in as bytes with a length, not as a terminated string: "IMAGE.IMG" is passed as
  // the 12 bytes of A:\IMAGE.IMG.
  file.ReadImage(std::span(reinterpret_cast<const uint8_t*>(dos_path.data()), dos_path.size()),
                 read.image, maximum, status);
  if (status != 0) {
    // The host's error is asked of the same machine that did the read, while it still exists.
    read.problem = host::imageReadProblem(status, machine.dos().lastHostError());
  }
  return read;
}

ReadCounts readCounts(const fs::path& path) {
  PlannedFile planned = planFile(path);
  if (!planned.job) {
    ReadCounts failed;
    // On failure the plan's note is left out, and the problem alone is reported.
    failed.problem = planned.problem;
    return failed;
  }
  ReadCounts read = readCounts(*planned.job);
  read.note = planned.note;
  return read;
}

RenderedPixels renderCounts(const host::BatchJob& job, const RenderRequest& request) {
  host::RenderSettings settings;
  settings.window = request.window;
  settings.picture = request.picture;
  settings.hard_copy = request.hard_copy;
  settings.indices = !request.hard_copy;
  // Held for the whole function, because the printed page is read from this directory after
  // renderImage returns. For a screen render it stays empty and an empty path is passed.
  std::optional<host::ScratchDirectory> pages;
  if (request.hard_copy) {
    pages.emplace(fs::temp_directory_path());
  }
  const host::RenderedImage rendered =
      host::renderImage(job, settings, pages ? pages->path() : fs::path());
  if (!rendered.drawn) {
    RenderedPixels failed;
    failed.problem = rendered.reason;
    return failed;
  }
  if (request.hard_copy) {
    const std::optional<std::string> page = firstPagePng(rendered.pages);
    if (!page) {
      RenderedPixels failed;
      failed.problem = "the printer gave no page";
      return failed;
    }
    // The palette choice has no effect on a printed page, which is decoded to grey levels either
    // way.
    return decodedGreyPng(*page);
  }
  return pixelsOf(rendered.indexed, request.indexed);
}

RenderedPixels renderCounts(const fs::path& path, const RenderRequest& request) {
  PlannedFile planned = planFile(path);
  if (!planned.job) {
    RenderedPixels failed;
    failed.problem = planned.problem;
    return failed;
  }
  RenderedPixels pixels = renderCounts(*planned.job, request);
  pixels.note = planned.note;
  return pixels;
}

RenderedPixels renderCounts(const viewer::CountImage& image, const RenderRequest& request) {
  const host::ScratchDirectory scratch(fs::temp_directory_path());
  // The directory belongs to this call alone, so the fixed name cannot clash with another render.
  // The name also fits DOS's eight and three characters.
  const fs::path file = scratch.path() / "IMAGE.IMG";
  {
    // The inner block closes the stream, which flushes it, before the file is planned and read
    // below.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out) {
      RenderedPixels failed;
      failed.problem = "cannot be written to " + file.string() + " for the viewer to read";
      return failed;
    }
  }
  return renderCounts(file, request);
}

FolderImages::FolderImages(const fs::path& folder, bool recursive) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    // is_directory may report a missing folder through the error code or simply as false; the
    // second case is told apart with exists(), so that both give the same words.
    const bool missing = !error && !fs::exists(folder, error);
    throw std::invalid_argument(folder.string() + ": " +
                                (error     ? error.message()
                                 : missing ? std::string("No such file or directory")
                                           : std::string("is not a folder")));
  }
  host::BatchPlan plan = host::planBatch({folder}, recursive);
  // One unreadable folder refuses the whole plan, and the first is named. Problems with single
  // files do not: they are kept in the set-aside list.
  if (!plan.folder_problems.empty()) {
    throw std::invalid_argument(plan.folder_problems.front().source.string() + ": " +
                                plan.folder_problems.front().reason);
  }
  jobs_ = std::move(plan.jobs);
  for (const host::BatchProblem& problem : plan.problems) {
    set_aside_.push_back({problem.source, problem.reason});
  }
  sortAsListed();
}

FolderImages::FolderImages(const FolderPlan& plan) : set_aside_(plan.set_aside) {
  // Kept parallel to plan.drives, so an image's drive number serves for both. The jobs of one
  // folder share one set of names.
  std::vector<std::shared_ptr<const platform::DosFolderNames>> names;
  names.reserve(plan.drives.size());
  for (const FolderPlan::Drive& drive : plan.drives) {
    // A folder gone or moved here gets no names: its drive looks at it itself and says so.
    int ignored = 0;
    names.push_back(platform::DosFolderNames::named(drive.directory, drive.host_names, ignored));
  }
  jobs_.reserve(plan.images.size());
  for (const FolderPlan::Image& image : plan.images) {
    // The plan may come from a pickle, so the number is checked before it indexes either list
    // below.
    if (image.drive >= plan.drives.size()) {
      throw std::invalid_argument("a folder's plan names a folder it does not hold");
    }
    host::BatchJob job;
    job.source = image.source;
    job.output_stem = image.output_stem;
    job.drive = plan.drives[image.drive].directory;
    job.drive_names = names[image.drive];
    job.dos_name = image.dos_name;
    if (image.typed_path) {
      job.choice = host::TypedPath{*image.typed_path};
    } else {
      job.choice = host::ListedEntry{image.rows_down};
    }
    jobs_.push_back(std::move(job));
  }
  // The plan carries no series or instance numbers; sorting again works them out from the jobs.
  sortAsListed();
}

// Each folder keeps its place in the walk and is one DICOM series; within it the images go as
// the chooser lists them, numbered as export numbers the series' instances.
void FolderImages::sortAsListed() {
  // The map groups jobs by folder but orders them by path, so the order of first meeting is kept
  // apart. Jobs from folders b, a, b give series 1 = b with jobs 0 and 2, and series 2 = a with
  // job 1.
  std::map<fs::path, std::vector<std::size_t>> by_folder;
  std::vector<fs::path> folders;  // in the order the walk reached them
  for (std::size_t k = 0; k < jobs_.size(); ++k) {
    auto [at, added] = by_folder.try_emplace(jobs_[k].drive);
    if (added) {
      folders.push_back(jobs_[k].drive);
    }
    at->second.push_back(k);
  }
  std::vector<host::BatchJob> sorted;
  sorted.reserve(jobs_.size());
  series_.clear();
  instance_.clear();
  for (std::size_t series = 0; series < folders.size(); ++series) {
    const std::vector<std::size_t>& members = by_folder.at(folders[series]);
    std::vector<std::string> names;
    names.reserve(members.size());
    for (const std::size_t k : members) {
      names.push_back(jobs_[k].dos_name);
    }
    const std::vector<std::size_t> order = filechooser::chooserOrderOfFiles(names);
    for (std::size_t n = 0; n < order.size(); ++n) {
      // The order holds positions in names, not in jobs_. With members {0, 2} and order {1, 0},
      // job 2 comes first as instance 1 and job 0 second as instance 2. Jobs are moved out, so
      // each position must appear once.
      sorted.push_back(std::move(jobs_[members[order[n]]]));
      series_.push_back(series + 1);
      instance_.push_back(n + 1);
    }
  }
  jobs_ = std::move(sorted);
}

const host::BatchJob& FolderImages::job(std::size_t index) const {
  if (index >= jobs_.size()) {
    throw std::out_of_range("image " + std::to_string(index) + " of a folder of " +
                            std::to_string(jobs_.size()));
  }
  return jobs_[index];
}

FolderPlan FolderImages::plan() const {
  FolderPlan plan;
  plan.set_aside = set_aside_;
  std::map<fs::path, std::size_t> drive_of;
  for (const host::BatchJob& job : jobs_) {
    // The number of drives so far is the position a new folder is about to get: 0 for the first, 1
    // for the second. For a folder already met, try_emplace leaves the old number in place.
    const auto [at, added] = drive_of.try_emplace(job.drive, plan.drives.size());
    if (added) {
      FolderPlan::Drive drive{job.drive, {}};
      // A job may have no names; its folder is then sent with an empty list.
      if (job.drive_names) {
        for (const platform::DosNameTable::Listed& listed : job.drive_names->listed()) {
          drive.host_names.push_back(*listed.host);
        }
      }
      plan.drives.push_back(std::move(drive));
    }
    FolderPlan::Image image{job.source, job.output_stem, at->second, job.dos_name, {}, 0};
    if (const auto* typed = std::get_if<host::TypedPath>(&job.choice)) {
      image.typed_path = typed->dos_path;
    } else {
      image.rows_down = std::get<host::ListedEntry>(job.choice).rows_down;
    }
    plan.images.push_back(std::move(image));
  }
  return plan;
}

std::vector<std::optional<std::string>> FolderImages::readRange(std::size_t start, std::size_t stop,
                                                                std::span<uint8_t> samples) const {
  // start > stop is tested first, as stop - start would otherwise wrap round. Three images need
  // exactly 3 x 65,536 = 196,608 bytes.
  if (start > stop || stop > jobs_.size() ||
      samples.size() != (stop - start) * viewer::kImageBytes) {
    throw std::out_of_range("images " + std::to_string(start) + " to " + std::to_string(stop) +
                            " of a folder of " + std::to_string(jobs_.size()));
  }
  std::vector<std::optional<std::string>> problems(stop - start);
  platform::VirtualClock clock;
  std::unique_ptr<platform::Machine> machine;
  std::unique_ptr<viewer::ImageFile> file;
  const fs::path* drive = nullptr;
  viewer::CountImage image{};
  for (std::size_t k = start; k < stop; ++k) {
    const host::BatchJob& job = jobs_[k];
    // Consecutive jobs of one folder share a machine, which works well because sortAsListed puts a
    // folder's jobs together. The first test also keeps the null drive pointer from being read on
    // the first pass.
    if (!machine || *drive != job.drive) {
      // The image file was built on the old machine's DOS, so it goes before that machine is
      // replaced.
      file.reset();
      platform::MachineSettings settings;
      settings.drives = {platform::DriveMapping{'A', job.drive, job.drive_names}};
      machine = std::make_unique<platform::Machine>(settings, clock);
      file = std::make_unique<viewer::ImageFile>(machine->dos());
      drive = &job.drive;
    }
    const std::string dos_path = "A:\\" + job.dos_name;
    int32_t maximum = 0;
    int32_t status = 0;
    file->ReadImage(std::span(reinterpret_cast<const uint8_t*>(dos_path.data()), dos_path.size()),
                    image, maximum, status);
    // Places count from start, not from the folder's beginning: with start 10, image 12 fills
    // bytes 131,072 to 196,607.
    const std::span<uint8_t> out = samples.subspan((k - start) * image.size(), image.size());
    if (status != 0) {
      problems[k - start] = host::imageReadProblem(status);
      // The caller's buffer may hold anything, so a failed image is cleared. The loop then goes
      // on, and one bad file does not stop the others.
      std::fill(out.begin(), out.end(), uint8_t{0});
    } else {
      std::copy(image.begin(), image.end(), out.begin());
    }
  }
  return problems;
}

ImageSummary FolderImages::summary(std::size_t index) const {
  // job() checks the index and throws, so it must come before the unchecked lookups in series_ and
  // instance_.
  const host::BatchJob& planned = job(index);
  ImageSummary summary;
  summary.series = series_[index];
  summary.instance = instance_[index];
  const ReadCounts read = readCounts(planned);
  // A summary with a problem still has its series and instance numbers, but its counts stay zero.
  if (read.problem) {
    summary.problem = read.problem;
    return summary;
  }
  std::error_code error;
  // This is the size of the host file, so a file longer than an image shows more than the 65,536
  // samples counted below.
  summary.size_bytes = fs::file_size(planned.source, error);
  summary.max_counts = viewer::maximumCount(read.image);
  for (const uint8_t sample : read.image) {
    summary.total_counts += sample;
    summary.nonzero_samples += sample != 0 ? 1 : 0;
  }
  return summary;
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
    // The table is laid out by colour first and scale second, so one scale is picked out of each
    // entry. Scales count from 1; 0 would wrap to the largest size_t, which at() refuses by
    // throwing out_of_range.
    const viewer::Rgb& colour = entry.at(static_cast<std::size_t>(scale - 1));
    // A 4-bit level n is 17 n in 8 bits, as the frame composer spreads it.
    for (const int32_t level : {colour.red, colour.green, colour.blue}) {
      // Level 15 gives 255 and level 8 gives 136, so the 4-bit range fills the whole 8-bit one.
      rgb.push_back(static_cast<uint8_t>(level * 17));
    }
  }
  return rgb;
}

}  // namespace yomitas::python
