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
#include <stdexcept>
#include <string>

#include "host/python/python_counts.h"

namespace py = pybind11;

namespace {

using yomitas::python::ReadCounts;
using yomitas::python::RenderedPixels;
using Samples = py::array_t<uint8_t, py::array::c_style | py::array::forcecast>;

constexpr py::ssize_t kSide = static_cast<py::ssize_t>(yomitas::viewer::kImageSide);

// A Python warning for a note of the plan (a file longer than an image).
void warnOf(const std::filesystem::path& path, const std::optional<std::string>& note) {
  if (note) {
    const std::string text = path.string() + ": " + *note;
    if (PyErr_WarnEx(PyExc_UserWarning, text.c_str(), 2) != 0) {
      throw py::error_already_set();
    }
  }
}

yomitas::viewer::CountImage countImageOf(const Samples& samples) {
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
    const py::gil_scoped_release unlocked;
    read = yomitas::python::readCounts(path);
  }
  if (read.problem) {
    throw py::value_error(path.string() + ": " + *read.problem);
  }
  warnOf(path, read.note);
  py::array_t<uint8_t> samples({kSide, kSide});
  std::memcpy(samples.mutable_data(), read.image.data(), read.image.size());
  return samples;
}

py::array_t<uint8_t> pixelsOf(const RenderedPixels& pixels, const std::string& named) {
  if (pixels.problem) {
    throw py::value_error(named + ": " + *pixels.problem);
  }
  py::array_t<uint8_t> rgb({static_cast<py::ssize_t>(pixels.height),
                            static_cast<py::ssize_t>(pixels.width), py::ssize_t{3}});
  std::memcpy(rgb.mutable_data(), pixels.rgb.data(), pixels.rgb.size());
  return rgb;
}

yomitas::host::RenderWindow windowOf(int level, int width, int scale) {
  yomitas::host::RenderWindow window;
  window.level = level;
  window.width = width;
  window.colour_scale = scale;
  return window;
}

py::array_t<uint8_t> renderFile(const std::filesystem::path& path, int level, int width, int scale,
                                bool picture) {
  RenderedPixels pixels;
  {
    const py::gil_scoped_release unlocked;
    pixels = yomitas::python::renderCounts(path, windowOf(level, width, scale), picture);
  }
  warnOf(path, pixels.note);
  return pixelsOf(pixels, path.string());
}

py::array_t<uint8_t> renderSamples(const Samples& samples, int level, int width, int scale,
                                   bool picture) {
  const yomitas::viewer::CountImage image = countImageOf(samples);
  RenderedPixels pixels;
  {
    const py::gil_scoped_release unlocked;
    pixels = yomitas::python::renderCounts(image, windowOf(level, width, scale), picture);
  }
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
  std::copy(rgb.begin(), rgb.end(), table.mutable_data());
  return table;
}

using yomitas::python::FolderImages;

std::size_t indexIn(const FolderImages& folder, py::ssize_t index) {
  const auto size = static_cast<py::ssize_t>(folder.size());
  const py::ssize_t from_start = index < 0 ? index + size : index;
  if (from_start < 0 || from_start >= size) {
    throw py::index_error("image " + std::to_string(index) + " of a folder of " +
                          std::to_string(size));
  }
  return static_cast<std::size_t>(from_start);
}

py::array_t<uint8_t> folderRead(const FolderImages& folder, py::ssize_t index) {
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

py::array_t<uint8_t> folderRender(const FolderImages& folder, py::ssize_t index, int level,
                                  int width, int scale, bool picture) {
  const yomitas::host::BatchJob& job = folder.job(indexIn(folder, index));
  RenderedPixels pixels;
  {
    const py::gil_scoped_release unlocked;
    pixels = yomitas::python::renderCounts(job, windowOf(level, width, scale), picture);
  }
  return pixelsOf(pixels, job.source.string());
}

py::dict folderInfo(const FolderImages& folder, py::ssize_t index) {
  const yomitas::host::BatchJob& job = folder.job(indexIn(folder, index));
  py::dict info;
  info["path"] = job.source;
  info["name"] = job.output_stem.generic_string();
  info["folder"] = job.drive;
  info["dos_name"] = py::bytes(job.dos_name);
  return info;
}

std::unique_ptr<FolderImages> plannedFolder(const std::filesystem::path& path, bool recursive) {
  try {
    const py::gil_scoped_release unlocked;
    return std::make_unique<FolderImages>(path, recursive);
  } catch (const std::invalid_argument& problem) {
    throw py::value_error(problem.what());
  }
}

}  // namespace

PYBIND11_MODULE(_yomitas, m) {
  m.doc() = "The viewer's own reading and rendering, for the yomitas package.";
  m.def("read", &readFile, py::arg("path"),
        "The image file's 256 x 256 samples, read as the viewer reads it.");
  m.def("render_file", &renderFile, py::arg("path"), py::arg("level"), py::arg("width"),
        py::arg("scale"), py::arg("picture"), "The file rendered as `yomitas render` draws it.");
  m.def("render_samples", &renderSamples, py::arg("image"), py::arg("level"), py::arg("width"),
        py::arg("scale"), py::arg("picture"), "Samples rendered as `yomitas render` draws them.");
  m.def("max_counts", &maxCounts, py::arg("image"), "The largest sample, as the viewer shows it.");
  m.def("window_table", &windowTable, py::arg("level"), py::arg("width"),
        "The display window's 256-entry table of colour indices 0..15.");
  m.def("scale_number", &scaleNumber, py::arg("name"), "A colour scale's number 1..5.");
  py::class_<FolderImages>(m, "FolderImages", "A folder's images as the batch plans them.")
      .def(py::init(&plannedFolder), py::arg("path"), py::arg("recursive"))
      .def("__len__", &FolderImages::size)
      .def("read", &folderRead, py::arg("index"))
      .def("render", &folderRender, py::arg("index"), py::arg("level"), py::arg("width"),
           py::arg("scale"), py::arg("picture"))
      .def("info", &folderInfo, py::arg("index"))
      .def("set_aside", [](const FolderImages& folder) {
        py::list set_aside;
        for (const auto& [source, reason] : folder.setAside()) {
          set_aside.append(py::make_tuple(source, reason));
        }
        return set_aside;
      });
  m.def("colour_scale", &colourScale, py::arg("scale"), "A scale's 16 colours, 8-bit RGB.");
}
