#include "host/printer/page_files.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/support/host_error.h"
#include "host/support/png_file.h"
#include "host/support/replace_file.h"

namespace yomitas::host {
namespace {

constexpr double kPointsPerInch = 72.0;
constexpr double kDotsPerInchAcross = 80.0;
constexpr double kDotsPerInchDown = 60.0;
constexpr double kMetresPerInch = 0.0254;
constexpr int kLastNumber = std::numeric_limits<int>::max();

constexpr uint32_t dotsPerMetre(double dots_per_inch) {
  // Positive by construction, so adding a half rounds to nearest.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  return static_cast<uint32_t>(dots_per_inch / kMetresPerInch + 0.5);
}

// The dot pitch in the PNG, so that a viewer that honours it shows the page as the PDF does.
constexpr PngPixelDensity kPageDensity{dotsPerMetre(kDotsPerInchAcross),
                                       dotsPerMetre(kDotsPerInchDown)};

std::string pageName(int number, const char* extension) {
  char name[32];
  std::snprintf(name, sizeof name, "page-%03d.%s", number, extension);
  return name;
}

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;

// cairo's PDF output goes through here into the file being written; a write that fails is
// recorded by the file's writer, which then refuses the whole file.
cairo_status_t writeToPiece(void* closure, const unsigned char* data, unsigned int length) {
  const auto& write = *static_cast<const WritePiece*>(closure);
  write(std::string_view(reinterpret_cast<const char*>(data), length));
  return CAIRO_STATUS_SUCCESS;
}

void throwOnCairoError(const std::filesystem::path& path, cairo_status_t status) {
  if (status != CAIRO_STATUS_SUCCESS) {
    throw HostError("cannot write " + path.string() + ": " + cairo_status_to_string(status));
  }
}

// The page's dots as a cairo image, black on white.
Surface pageImage(const std::filesystem::path& path, const PrintedPage& page) {
  Surface image(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, PrintedPage::kWidthDots, page.height_dots));
  throwOnCairoError(path, cairo_surface_status(image.get()));
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int y = 0; y < page.height_dots; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < PrintedPage::kWidthDots; ++x) {
      row[x] = page.dot(x, y) ? 0x000000u : 0xFFFFFFu;
    }
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

}  // namespace

int64_t PageFiles::firstFreeNumber() const {
  int highest = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory_, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 9 || !name.starts_with("page-")) {
      continue;
    }
    int number = 0;
    const auto [end, status] = std::from_chars(name.data() + 5, name.data() + name.size(), number);
    if (status == std::errc() && *end == '.') {
      highest = std::max(highest, number);
    }
  }
  return int64_t{highest} + 1;
}

std::filesystem::path PageFiles::write(const PrintedPage& page) {
  if (next_number_ == 0) {
    std::error_code error;
    std::filesystem::create_directories(directory_, error);
    if (error) {
      throw HostError("cannot create --pages " + directory_.string() + ": " + error.message());
    }
    next_number_ = firstFreeNumber();
  }
  if (next_number_ > kLastNumber) {
    throw HostError("no page number left in --pages " + directory_.string() + ": " +
                    pageName(kLastNumber, "png") + " is there");
  }
  const int number = static_cast<int>(next_number_++);
  auto png = directory_ / pageName(number, "png");
  // Each file is written whole under a temporary name and only then given its own, so a page
  // that cannot be written leaves nothing under its name; the other file is still tried.
  std::string failures;
  const auto attempt = [&failures](const std::function<void()>& write_file) {
    try {
      write_file();
    } catch (const HostError& error) {
      failures += (failures.empty() ? "" : "; ") + std::string(error.what());
    }
  };
  attempt([&] { writePng(png, page); });
  attempt([&] { writePdf(directory_ / pageName(number, "pdf"), page); });
  if (!failures.empty()) {
    throw HostError(failures);
  }
  return png;
}

void PageFiles::writePng(const std::filesystem::path& path, const PrintedPage& page) const {
  std::vector<uint8_t> grey(page.dots.size());
  for (std::size_t i = 0; i < grey.size(); ++i) {
    grey[i] = page.dots[i] ? 0x00 : 0xFF;
  }
  std::vector<uint8_t> bytes;
  try {
    bytes =
        encodePng(PrintedPage::kWidthDots, page.height_dots, PngFormat::kGrey, grey, kPageDensity);
  } catch (const HostError& error) {
    throw HostError("cannot write " + path.string() + ": " + error.what());
  }
  replaceFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void PageFiles::writePdf(const std::filesystem::path& path, const PrintedPage& page) const {
  const double width_pt = PrintedPage::kWidthDots / kDotsPerInchAcross * kPointsPerInch;
  const double height_pt = page.height_dots / kDotsPerInchDown * kPointsPerInch;
  const Surface image = pageImage(path, page);
  replaceFile(path, [&](const WritePiece& write) {
    Surface pdf(cairo_pdf_surface_create_for_stream(writeToPiece, const_cast<WritePiece*>(&write),
                                                    width_pt, height_pt));
    {
      const Context cr(cairo_create(pdf.get()));
      cairo_scale(cr.get(), kPointsPerInch / kDotsPerInchAcross, kPointsPerInch / kDotsPerInchDown);
      cairo_set_source_surface(cr.get(), image.get(), 0, 0);
      // Dots stay square-edged.
      cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
      cairo_paint(cr.get());
      cairo_show_page(cr.get());
      throwOnCairoError(path, cairo_status(cr.get()));
    }
    // The document's end is written here: every write has been made once this returns.
    cairo_surface_finish(pdf.get());
    throwOnCairoError(path, cairo_surface_status(pdf.get()));
  });
}

}  // namespace yomitas::host
