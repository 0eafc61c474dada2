// The cairo functions the printed pages' PDF needs, each forwarding to the library opened at the
// first call (run_time_library.h). A function that this folder starts to call needs its line
// here; the linker names it when it is missing. The signatures are checked against cairo's own
// declarations, which the headers give.
#include <cairo-pdf.h>
#include <cairo.h>

#include "host/support/run_time_library.h"

namespace {

// The caller passes the type of its own wrapper as Function, so the pointer has the wrapper's
// exact signature. The compiler cannot compare the name with that type: a wrong string that still
// names a cairo function would be called with the wrong arguments.
template <typename Function>
Function cairo(const char* name) {
  return yomitas::host::realFunction<Function>(yomitas::host::cairoLibrary(), name);
}

}  // namespace

extern "C" {

// The static is initialised once, at the first call and safely across threads; later calls go
// straight through the pointer. The lookup has to find the library's function and not this one of
// the same name, or the call would recurse without end.
cairo_t* cairo_create(cairo_surface_t* target) {
  static const auto real = cairo<decltype(&cairo_create)>("cairo_create");
  return real(target);
}

void cairo_destroy(cairo_t* cr) {
  static const auto real = cairo<decltype(&cairo_destroy)>("cairo_destroy");
  real(cr);
}

// The context keeps ownership of the returned pattern, so the caller must not destroy it.
cairo_pattern_t* cairo_get_source(cairo_t* cr) {
  static const auto real = cairo<decltype(&cairo_get_source)>("cairo_get_source");
  return real(cr);
}

// Cairo reports failure through the returned surface's status, not by a null pointer, so
// cairo_surface_status has to be asked before the pixels are used.
cairo_surface_t* cairo_image_surface_create(cairo_format_t format, int width, int height) {
  static const auto real =
      cairo<decltype(&cairo_image_surface_create)>("cairo_image_surface_create");
  return real(format, width, height);
}

unsigned char* cairo_image_surface_get_data(cairo_surface_t* surface) {
  static const auto real =
      cairo<decltype(&cairo_image_surface_get_data)>("cairo_image_surface_get_data");
  return real(surface);
}

// The stride is in bytes and may exceed the pixels' own size: 640 RGB24 pixels need 2560 bytes,
// but rows must be stepped by this value.
int cairo_image_surface_get_stride(cairo_surface_t* surface) {
  static const auto real =
      cairo<decltype(&cairo_image_surface_get_stride)>("cairo_image_surface_get_stride");
  return real(surface);
}

void cairo_paint(cairo_t* cr) {
  static const auto real = cairo<decltype(&cairo_paint)>("cairo_paint");
  real(cr);
}

// The filter belongs to the pattern, and setting a new source replaces the pattern, so this comes
// after cairo_set_source_surface.
void cairo_pattern_set_filter(cairo_pattern_t* pattern, cairo_filter_t filter) {
  static const auto real = cairo<decltype(&cairo_pattern_set_filter)>("cairo_pattern_set_filter");
  real(pattern, filter);
}

cairo_surface_t* cairo_pdf_surface_create(const char* filename, double width_in_points,
                                          double height_in_points) {
  static const auto real = cairo<decltype(&cairo_pdf_surface_create)>("cairo_pdf_surface_create");
  return real(filename, width_in_points, height_in_points);
}

// Cairo may call write_func during any later call up to the surface's finish, so closure must stay
// valid until then. Sizes are in points: 640 dots at 80 per inch give 576.
cairo_surface_t* cairo_pdf_surface_create_for_stream(cairo_write_func_t write_func, void* closure,
                                                     double width_in_points,
                                                     double height_in_points) {
  static const auto real =
      cairo<decltype(&cairo_pdf_surface_create_for_stream)>("cairo_pdf_surface_create_for_stream");
  return real(write_func, closure, width_in_points, height_in_points);
}

void cairo_scale(cairo_t* cr, double sx, double sy) {
  static const auto real = cairo<decltype(&cairo_scale)>("cairo_scale");
  real(cr, sx, sy);
}

void cairo_set_source_surface(cairo_t* cr, cairo_surface_t* surface, double x, double y) {
  static const auto real = cairo<decltype(&cairo_set_source_surface)>("cairo_set_source_surface");
  real(cr, surface, x, y);
}

void cairo_show_page(cairo_t* cr) {
  static const auto real = cairo<decltype(&cairo_show_page)>("cairo_show_page");
  real(cr);
}

// The first error sticks to the context and later drawing does nothing, so one check after a
// series of calls is enough.
cairo_status_t cairo_status(cairo_t* cr) {
  static const auto real = cairo<decltype(&cairo_status)>("cairo_status");
  return real(cr);
}

const char* cairo_status_to_string(cairo_status_t status) {
  static const auto real = cairo<decltype(&cairo_status_to_string)>("cairo_status_to_string");
  return real(status);
}

void cairo_surface_destroy(cairo_surface_t* surface) {
  static const auto real = cairo<decltype(&cairo_surface_destroy)>("cairo_surface_destroy");
  real(surface);
}

void cairo_surface_finish(cairo_surface_t* surface) {
  static const auto real = cairo<decltype(&cairo_surface_finish)>("cairo_surface_finish");
  real(surface);
}

// Comes before direct access to the pixels, with cairo_surface_mark_dirty after it, so that cairo
// does not work from stale contents.
void cairo_surface_flush(cairo_surface_t* surface) {
  static const auto real = cairo<decltype(&cairo_surface_flush)>("cairo_surface_flush");
  real(surface);
}

void cairo_surface_mark_dirty(cairo_surface_t* surface) {
  static const auto real = cairo<decltype(&cairo_surface_mark_dirty)>("cairo_surface_mark_dirty");
  real(surface);
}

cairo_status_t cairo_surface_status(cairo_surface_t* surface) {
  static const auto real = cairo<decltype(&cairo_surface_status)>("cairo_surface_status");
  return real(surface);
}

}  // extern "C"
