// The extension module yomitas._yomitas: the program's reading and rendering as NumPy arrays. The
// Python package around it (python/yomitas/) holds the public names and their argument handling;
// here every call that runs the program lets go of the interpreter's lock while it runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl/filesystem.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/batch/batch_plan.h"
#include "host/python/python_counts.h"
#include "host/support/shift_jis.h"

namespace py = pybind11;

namespace {

using yomitas::python::ReadCounts;
using yomitas::python::RenderedPixels;
using Samples = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>;

// Array shapes and Python indices are signed (py::ssize_t), so the side is converted once here;
// the comparisons and braced shapes below then mix no signed and unsigned values.
constexpr py::ssize_t kSide = static_cast<py::ssize_t>(yomitas::viewer::kImageSide);

// A Python warning for a note of the plan (a file longer than an image).
void warnOf(const std::filesystem::path& path, const std::optional<std::string>& note) {
  // Needs the interpreter's lock, so callers come here after their unlocked block has ended.
  // PyErr_WarnEx returns nonzero when the warning filters turn the warning into an exception; the
  // Python error is then already set, and error_already_set carries it out. Stack level 2 places
  // the warning at the caller of the Python function that called this module.
  if (note) {
    const std::string text = path.string() + ": " + *note;
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 2) != 0) {
      throw py::error_already_set();
    }
  }
}

yomitas::viewer::CountImage countImageOf(const Samples& samples) {
  // The shape is checked before the copy, since memcpy takes its length from the image and not
  // from the array. The Samples type has already made the data contiguous 8-bit rows, so a strided
  // view copies correctly too. Its forced cast checks no range: an integer 300 arrives as 44 (300
  // - 256).
  if (samples.ndim() != 2 || samples.shape(0) != kSide || samples.shape(1) != kSide) {
    throw py::value_error("an image is 256 x 256 samples");
  }
  yomitas::viewer::CountImage image{};
  std::memcpy(image.data(), samples.data(), image.size());
  return image;
}

py::array_t<uint8_t> readFile(const std::filesystem::path& path) {
  ReadCounts read;
  {
    // The result is declared outside this block and filled inside it. The block's end takes the
    // lock back, which has to happen before an exception, a warning or an array is made from the
    // result.
    const py::gil_scoped_release unlocked;
    read = yomitas::python::readCounts(path);
  }
  if (read.problem) {
    throw py::value_error(path.string() + ": " + *read.problem);
  }
  warnOf(path, read.note);
  py::array_t<uint8_t> samples({kSide, kSide});
  // A new array_t is contiguous, row after row, so one copy of 256 x 256 = 65,536 bytes fills it.
  std::memcpy(samples.mutable_data(), read.image.data(), read.image.size());
  return samples;
}

// The pixels as an array: rows, columns and, for RGB, the three channels.
py::array_t<uint8_t> arrayOf(const RenderedPixels& pixels) {
  // Rows come first, as NumPy expects: 640 wide and 400 high gives (400, 640, 3) for RGB and (400,
  // 640) for one channel. The copy below takes its length from the pixel vector, so that must hold
  // exactly height x width x channels bytes.
  std::vector<py::ssize_t> shape = {static_cast<py::ssize_t>(pixels.height),
                                    static_cast<py::ssize_t>(pixels.width)};
  if (pixels.channels != 1) {
    shape.push_back(pixels.channels);
  }
  py::array_t<uint8_t> array(shape);
  std::memcpy(array.mutable_data(), pixels.pixels.data(), pixels.pixels.size());
  return array;
}

// An RGB or grey array; with the palette asked for, the indices and the (entries, 3) palette.
py::object pixelsOf(const RenderedPixels& pixels, const std::string& named) {
  // The problem is looked at first, because a failed render may carry no usable size or pixels.
  if (pixels.problem) {
    throw py::value_error(named + ": " + *pixels.problem);
  }
  // An empty palette is what marks a plain array. A printed page comes back without one, so it
  // gives a single grey array even when indexed was asked for.
  if (pixels.palette.empty()) {
    return arrayOf(pixels);
  }
  // Three bytes make an entry: a palette of 48 bytes becomes an array of shape (16, 3).
  py::array_t<uint8_t> palette(
      {static_cast<py::ssize_t>(pixels.palette.size() / 3), py::ssize_t{3}});
  std::memcpy(palette.mutable_data(), pixels.palette.data(), pixels.palette.size());
  return py::make_tuple(arrayOf(pixels), palette);
}

// The three numbers and the three flags are neighbours of the same type, so a swapped pair would
// still compile. Keep this order the same in the render functions here and in the argument names
// bound at the end.
yomitas::python::RenderRequest requestOf(int level, int width, int scale, bool picture,
                                         bool hard_copy, bool indexed) {
  yomitas::python::RenderRequest request;
  request.window.level = level;
  request.window.width = width;
  request.window.colour_scale = scale;
  request.picture = picture;
  request.hard_copy = hard_copy;
  request.indexed = indexed;
  return request;
}

py::object renderFile(const std::filesystem::path& path, int level, int width, int scale,
                      bool picture, bool hard_copy, bool indexed) {
  const auto request = requestOf(level, width, scale, picture, hard_copy, indexed);
  RenderedPixels pixels;
  {
    const py::gil_scoped_release unlocked;
    pixels = yomitas::python::renderCounts(path, request);
  }
  // The warning comes before the result is looked at; if the filters make it an exception, the
  // rendered pixels are dropped.
  warnOf(path, pixels.note);
  return pixelsOf(pixels, path.string());
}

py::object renderSamples(const Samples& samples, int level, int width, int scale, bool picture,
                         bool hard_copy, bool indexed) {
  // The samples are copied while the lock is held. Rendering then works on its own memory, and
  // another Python thread may change the array meanwhile without effect on the picture.
  const yomitas::viewer::CountImage image = countImageOf(samples);
  const auto request = requestOf(level, width, scale, picture, hard_copy, indexed);
  RenderedPixels pixels;
  {
    const py::gil_scoped_release unlocked;
    pixels = yomitas::python::renderCounts(image, request);
  }
  // Errors say "the image" because the caller gave no path; the file used underneath is a
  // temporary one. No note is passed on, since what is written there is exactly one image long.
  return pixelsOf(pixels, "the image");
}

int maxCounts(const Samples& samples) {
  return yomitas::python::maxCounts(countImageOf(samples));
}

py::array_t<uint8_t> windowTable(int level, int width) {
  const yomitas::viewer::DisplayLut lut = yomitas::python::windowTable(level, width);
  py::array_t<uint8_t> table(static_cast<py::ssize_t>(lut.size()));
  std::copy(lut.begin(), lut.end(), table.mutable_data());
  return table;
}

int scaleNumber(const std::string& text) {
  const auto scale = yomitas::python::colourScaleNumber(text);
  if (!scale) {
    throw py::value_error("colour scale " + text +
                          ": expected 1 to 5 or grey, rainbow, hot, green or blue");
  }
  return *scale;
}

py::array_t<uint8_t> colourScale(int scale) {
  const std::vector<uint8_t> rgb = yomitas::python::colourScaleRgb(scale);
  py::array_t<uint8_t> table({py::ssize_t{16}, py::ssize_t{3}});
  // The copy is as long as the source, so the source must hold no more than the 16 x 3 = 48 bytes
  // made room for here.
  std::copy(rgb.begin(), rgb.end(), table.mutable_data());
  return table;
}

using yomitas::python::FolderImages;

std::size_t indexIn(const FolderImages& folder, py::ssize_t index) {
  const auto size = static_cast<py::ssize_t>(folder.size());
  // Negative indices count from the end, as in a Python list: with 10 images, -1 becomes 9 and -10
  // becomes 0, while -11 becomes -1 and is refused, as is 10. An empty folder refuses every index.
  // The message gives the index as the caller wrote it.
  const py::ssize_t from_start = index < 0 ? index + size : index;
  if (from_start < 0 || from_start >= size) {
    throw py::index_error("image " + std::to_string(index) + " of a folder of " +
                          std::to_string(size));
  }
  return static_cast<std::size_t>(from_start);
}

py::array_t<uint8_t> folderRead(const FolderImages& folder, py::ssize_t index) {
  // A reference into the folder, not a copy. It stays good while the lock is released because the
  // job list is not changed after construction.
  const yomitas::host::BatchJob& job = folder.job(indexIn(folder, index));
  ReadCounts read;
  {
    const py::gil_scoped_release unlocked;
    read = yomitas::python::readCounts(job);
  }
  if (read.problem) {
    throw py::value_error(job.source.string() + ": " + *read.problem);
  }
  py::array_t<uint8_t> samples({kSide, kSide});
  std::memcpy(samples.mutable_data(), read.image.data(), read.image.size());
  return samples;
}

// Images start to stop: their samples (images, 256, 256), and with masked their validity
// beside them; else the first that could not be read raises with its name.
py::object folderReadRange(const FolderImages& folder, py::ssize_t start, py::ssize_t stop,
                           bool masked) {
  // Unlike a single index, a negative start is refused and not counted from the end. The check
  // must precede the array, whose first dimension is stop - start, and the casts to size_t. Equal
  // start and stop are allowed and give an array of shape (0, 256, 256).
  if (start < 0 || stop < start || stop > static_cast<py::ssize_t>(folder.size())) {
    throw py::index_error("images " + std::to_string(start) + " to " + std::to_string(stop) +
                          " of a folder of " + std::to_string(folder.size()));
  }
  py::array_t<uint8_t> samples({stop - start, kSide, kSide});
  // The pointer is taken while the lock is held. The array is new and not yet handed to Python, so
  // no other thread can see it while it is filled unlocked.
  const std::span<uint8_t> into(samples.mutable_data(), static_cast<std::size_t>(samples.size()));
  std::vector<std::optional<std::string>> problems;
  {
    const py::gil_scoped_release unlocked;
    problems =
        folder.readRange(static_cast<std::size_t>(start), static_cast<std::size_t>(stop), into);
  }
  py::array_t<bool> valid(static_cast<py::ssize_t>(problems.size()));
  for (std::size_t k = 0; k < problems.size(); ++k) {
    // Without masked, the first problem in index order raises and the whole array is dropped, even
    // if the other images were read. Here k counts from start: with start 10, k = 2 names image 12
    // of the folder.
    if (problems[k] && !masked) {
      throw py::value_error(folder.job(static_cast<std::size_t>(start) + k).source.string() + ": " +
                            *problems[k]);
    }
    // True means the image was read; where it is false, readRange has filled the samples with
    // zeros.
    valid.mutable_data()[k] = !problems[k];
  }
  if (masked) {
    return py::make_tuple(samples, valid);
  }
  return samples;
}

py::object folderRender(const FolderImages& folder, py::ssize_t index, int level, int width,
                        int scale, bool picture, bool hard_copy, bool indexed) {
  const yomitas::host::BatchJob& job = folder.job(indexIn(folder, index));
  const auto request = requestOf(level, width, scale, picture, hard_copy, indexed);
  RenderedPixels pixels;
  {
    const py::gil_scoped_release unlocked;
    pixels = yomitas::python::renderCounts(job, request);
  }
  return pixelsOf(pixels, job.source.string());
}

py::dict folderInfo(const FolderImages& folder, py::ssize_t index) {
  // Resolved once, so that the job and the summary speak of the same image when the index is
  // negative; summary() itself takes positions from the start only.
  const std::size_t at = indexIn(folder, index);
  const yomitas::host::BatchJob& job = folder.job(at);
  yomitas::python::ImageSummary summary;
  {
    const py::gil_scoped_release unlocked;
    summary = folder.summary(at);
  }
  if (summary.problem) {
    throw py::value_error(job.source.string() + ": " + *summary.problem);
  }
  yomitas::host::ShiftJisConverter converter;
  py::dict info;
  info["path"] = job.source;
  // pybind11 decodes a std::string as UTF-8 and raises if it is not, so the name's DOS bytes are
  // made readable first.
  info["dos_name"] = yomitas::host::readableDosName(job.dos_name, converter);
  info["size_bytes"] = summary.size_bytes;
  info["max_counts"] = summary.max_counts;
  info["total_counts"] = summary.total_counts;
  // The mean is over all samples, zeros included: a total of 131,072 over 65,536 samples gives
  // 2.0. The casts keep the fraction that integer division would lose.
  info["mean_counts"] =
      static_cast<double>(summary.total_counts) / static_cast<double>(yomitas::viewer::kImageBytes);
  info["nonzero_samples"] = summary.nonzero_samples;
  info["name"] = job.output_stem.generic_string();
  info["folder"] = job.drive;
  info["series"] = summary.series;
  info["instance"] = summary.instance;
  return info;
}

std::unique_ptr<FolderImages> plannedFolder(const std::filesystem::path& path, bool recursive) {
  try {
    // The lock's release sits inside the try, so unwinding takes the lock back before the handler
    // runs. The constructor's invalid_argument becomes Python's ValueError with the same text.
    const py::gil_scoped_release unlocked;
    return std::make_unique<FolderImages>(path, recursive);
  } catch (const std::invalid_argument& problem) {
    throw py::value_error(problem.what());
  }
}

// A host path or name as bytes, exactly: a name need not be UTF-8.
py::bytes bytesOf(const std::string& text) {
  return {text.data(), text.size()};
}

// The plan as plain tuples of bytes and numbers, which pickle and travel to another process.
py::tuple stateOf(const FolderImages& folder) {
  const yomitas::python::FolderPlan plan = folder.plan();
  py::list drives;
  for (const auto& drive : plan.drives) {
    py::list names;
    for (const std::string& name : drive.host_names) {
      names.append(bytesOf(name));
    }
    drives.append(py::make_tuple(bytesOf(drive.directory.native()), names));
  }
  py::list images;
  for (const auto& image : plan.images) {
    // folderOfState reads these six fields by position, so a change of order or number must be
    // made in both. None in the fifth place says that the image was picked by its row; bytes there
    // are a typed DOS path.
    images.append(py::make_tuple(
        bytesOf(image.source.native()), bytesOf(image.output_stem.native()), image.drive,
        bytesOf(image.dos_name),
        image.typed_path ? py::object(bytesOf(*image.typed_path)) : py::object(py::none()),
        image.rows_down));
  }
  py::list set_aside;
  for (const auto& [source, reason] : plan.set_aside) {
    set_aside.append(py::make_tuple(bytesOf(source.native()), reason));
  }
  return py::make_tuple(drives, images, set_aside);
}

std::unique_ptr<FolderImages> folderOfState(const py::tuple& state) {
  // Only the number of parts is checked here. A part of the wrong kind fails in its cast below,
  // and an image that names a missing folder is refused by the FolderImages constructor.
  if (state.size() != 3) {
    throw py::value_error("not a folder's plan");
  }
  yomitas::python::FolderPlan plan;
  for (const auto& item : state[0].cast<py::list>()) {
    const auto drive = item.cast<py::tuple>();
    // Casting bytes to std::string copies them undecoded, so a host name that is not UTF-8 comes
    // back exactly as stateOf wrote it.
    yomitas::python::FolderPlan::Drive planned{drive[0].cast<std::string>(), {}};
    for (const auto& name : drive[1].cast<py::list>()) {
      planned.host_names.push_back(name.cast<std::string>());
    }
    plan.drives.push_back(std::move(planned));
  }
  for (const auto& item : state[1].cast<py::list>()) {
    const auto image = item.cast<py::tuple>();
    yomitas::python::FolderPlan::Image planned;
    planned.source = image[0].cast<std::string>();
    planned.output_stem = image[1].cast<std::string>();
    planned.drive = image[2].cast<std::size_t>();
    planned.dos_name = image[3].cast<std::string>();
    if (!image[4].is_none()) {
      planned.typed_path = image[4].cast<std::string>();
    }
    planned.rows_down = image[5].cast<int>();
    plan.images.push_back(std::move(planned));
  }
  for (const auto& item : state[2].cast<py::list>()) {
    const auto problem = item.cast<py::tuple>();
    plan.set_aside.push_back({problem[0].cast<std::string>(), problem[1].cast<std::string>()});
  }
  // Released only now that the plan is in plain C++ values, as the casts above touch Python
  // objects. The value_error thrown below is still just a C++ exception; pybind11 turns it into a
  // Python error after unwinding has taken the lock back.
  const py::gil_scoped_release unlocked;
  try {
    return std::make_unique<FolderImages>(plan);
  } catch (const std::invalid_argument& problem) {
    throw py::value_error(problem.what());
  }
}

}  // namespace

// The name must match the built extension's file name, as Python looks for an init function named
// after it. The py::arg names are the keywords callers may use, so renaming one changes the
// interface.
PYBIND11_MODULE(_yomitas, m) {
  m.doc() = "The viewer's own reading and rendering, for the yomitas package.";
  m.def("read", &readFile, py::arg("path"),
        "The image file's 256 x 256 samples, read as the viewer reads it.");
  m.def("render_file", &renderFile, py::arg("path"), py::arg("level"), py::arg("width"),
        py::arg("scale"), py::arg("picture"), py::arg("hard_copy"), py::arg("indexed"),
        "The file rendered as `yomitas render` draws it.");
  m.def("render_samples", &renderSamples, py::arg("image"), py::arg("level"), py::arg("width"),
        py::arg("scale"), py::arg("picture"), py::arg("hard_copy"), py::arg("indexed"),
        "Samples rendered as `yomitas render` draws them.");
  m.def("max_counts", &maxCounts, py::arg("image"), "The largest sample, as the viewer shows it.");
  m.def("window_table", &windowTable, py::arg("level"), py::arg("width"),
        "The display window's 256-entry table of colour indices 0..15.");
  m.def("scale_number", &scaleNumber, py::arg("name"), "A colour scale's number 1..5.");
  py::class_<FolderImages>(m, "FolderImages", "A folder's images as the batch plans them.")
      .def(py::init(&plannedFolder), py::arg("path"), py::arg("recursive"))
      .def("__len__", &FolderImages::size)
      .def("read", &folderRead, py::arg("index"))
      .def("render", &folderRender, py::arg("index"), py::arg("level"), py::arg("width"),
           py::arg("scale"), py::arg("picture"), py::arg("hard_copy"), py::arg("indexed"))
      .def("info", &folderInfo, py::arg("index"))
      .def("read_range", &folderReadRange, py::arg("start"), py::arg("stop"), py::arg("masked"))
      .def("set_aside",
           [](const FolderImages& folder) {
             // Each path reaches Python as a pathlib.Path, through the filesystem conversions
             // included above.
             py::list set_aside;
             for (const auto& [source, reason] : folder.setAside()) {
               set_aside.append(py::make_tuple(source, reason));
             }
             return set_aside;
           })
      .def(py::pickle(&stateOf, &folderOfState));
  m.def("colour_scale", &colourScale, py::arg("scale"), "A scale's 16 colours, 8-bit RGB.");
}
