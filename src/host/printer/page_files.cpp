#include "host/printer/page_files.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <charconv>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/support/host_error.h"
#include "host/support/png_file.h"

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
  std::vector<uint8_t> grey(page.dots.size());
  for (std::size_t i = 0; i < grey.size(); ++i) {
    grey[i] = page.dots[i] ? 0x00 : 0xFF;
  }
  auto png = directory_ / pageName(number, "png");
  writePng(png, PrintedPage::kWidthDots, page.height_dots, PngFormat::kGrey, grey, kPageDensity);
  writePdf(directory_ / pageName(number, "pdf"), page);
  return png;
}

void PageFiles::writePdf(const std::filesystem::path& path, const PrintedPage& page) const {
  const double width_pt = PrintedPage::kWidthDots / kDotsPerInchAcross * kPointsPerInch;
  const double height_pt = page.height_dots / kDotsPerInchDown * kPointsPerInch;
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, PrintedPage::kWidthDots, page.height_dots);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  for (int y = 0; y < page.height_dots && data != nullptr; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < PrintedPage::kWidthDots; ++x) {
      row[x] = page.dot(x, y) ? 0x000000u : 0xFFFFFFu;
    }
  }
  cairo_surface_mark_dirty(image);

  cairo_surface_t* pdf = cairo_pdf_surface_create(path.c_str(), width_pt, height_pt);
  cairo_t* cr = cairo_create(pdf);
  cairo_scale(cr, kPointsPerInch / kDotsPerInchAcross, kPointsPerInch / kDotsPerInchDown);
  cairo_set_source_surface(cr, image, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);  // dots stay square-edged
  cairo_paint(cr);
  cairo_show_page(cr);
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(pdf);
  const cairo_status_t written = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  cairo_surface_destroy(image);
  const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : written;
  if (status != CAIRO_STATUS_SUCCESS) {
    throw HostError("cannot write " + path.string() + ": " + cairo_status_to_string(status));
  }
}

}  // namespace yomitas::host
