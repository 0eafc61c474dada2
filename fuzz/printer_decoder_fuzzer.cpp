// Any byte stream into the virtual printer's decoder, then power-off. Beyond not crashing it
// checks every page that comes out: 640 dots wide, 1 to 32,767 dots high, every dot 0 or 1, and
// at least one dot printed (a blank page is never ejected at power-off); no more bytes are
// counted as skipped than were sent; a second power-off ejects nothing more.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "host/printer/virtual_printer.h"
#include "platform/character_generator.h"

namespace {

using yomitas::host::PrintedPage;

void check(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "printer_decoder: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The font tables are constant; one generator serves every run.
  static const yomitas::platform::CharacterGenerator cg;
  std::size_t pages = 0;
  bool powering_off = false;
  bool powered_off = false;
  yomitas::host::VirtualPrinter printer(cg, [&](const PrintedPage& page) {
    check(!powered_off, "a second power-off ejected a page");
    check(page.height_dots >= 1 && page.height_dots <= 32767, "a page of impossible height");
    check(page.dots.size() == static_cast<std::size_t>(page.height_dots) * PrintedPage::kWidthDots,
          "a page's dots do not fill it");
    check(std::all_of(page.dots.begin(), page.dots.end(), [](uint8_t dot) { return dot <= 1; }),
          "a dot that is neither 0 nor 1");
    check(!powering_off || std::find(page.dots.begin(), page.dots.end(), 1) != page.dots.end(),
          "power-off ejected a blank page");
    ++pages;
  });
  for (std::size_t i = 0; i < size; ++i) {
    printer.receive(data[i]);
  }
  powering_off = true;
  printer.powerOff();
  powered_off = true;
  printer.powerOff();
  check(printer.skippedBytes() <= size, "more bytes skipped than sent");
  check(pages <= size + 1, "more pages than bytes");
  return 0;
}
