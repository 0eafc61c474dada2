// The dumps of a machine state that SNAP and the end of a headless run write: NAME.png (the
// composite as the window shows it at scale 1, blinking cells on, no cursor), NAME.txt (the text
// screen in UTF-8), NAME.idx.pgm (the colour index of every pixel of the display page) and
// NAME.json (text cells, attributes, display state, palette, beeps, printer and clock).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/screen/frame_composer.h"
#include "host/screen/screen_png.h"
#include "host/support/shift_jis.h"
#include "platform/machine.h"

namespace yomitas::host {

// The composite, one 0x00RRGGBB word per pixel, rows from the top.
std::vector<uint32_t> compositePixels(const platform::Machine& machine);
// The PNG file of a rectangle of the composite (rows from the top), in the screen dumps' encoding:
// the whole screen gives the dump's PNG byte for byte. Composed a row at a time.
std::string compositePng(const platform::Machine& machine, int left, int top, int width,
                         int height);
// A rectangle of the composite as its PNG holds it, without the PNG: the palette indices, rows
// from the top, and the colours (0x00RRGGBB) in palette order.
struct CompositeIndices {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
  std::vector<uint32_t> palette;
};
CompositeIndices compositeIndices(const platform::Machine& machine, int left, int top, int width,
                                  int height);
// The composite, 3 bytes (R, G, B) per pixel.
std::vector<uint8_t> compositeRgb(const platform::Machine& machine);
// One line per shown text row, each the characters of its 80 cells, not trimmed.
std::string screenText(const platform::Machine& machine, ShiftJisConverter& converter);
// A binary PGM (P5, maxval 15) of the display page's colour indices, display on or off.
std::vector<uint8_t> indexPgm(const platform::Machine& machine);
// The same in pieces of a few rows each, given to take in order: no buffer of the whole file.
void indexPgm(const platform::Machine& machine,
              const std::function<void(std::span<const uint8_t>)>& take,
              const FrameComposer& composer = FrameComposer());
nlohmann::ordered_json screenJson(const platform::Machine& machine);
// NAME.json's text: screenJson with extra's fields set in it, as dump(1) writes it and a line
// break; written here without the library for the machine's own fields, the library's serialiser
// being much of a short headless run's cost.
std::string screenJsonText(const platform::Machine& machine,
                           const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

class DumpWriter {
 public:
  // Creates the directory when it is missing; throws HostError when it cannot be written.
  explicit DumpWriter(std::filesystem::path directory);

  // extra's fields, when it has any, follow the machine state in NAME.json (what a front end adds
  // about the run, such as a page cut short).
  void write(const platform::Machine& machine, std::string_view name,
             const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

 private:
  // The composite's PNG; the same screen as the last one encoded (final.* after a SNAP of an
  // unchanged screen) is not encoded again.
  const std::string& screenPng(const platform::Machine& machine);
  void writeFile(const std::filesystem::path& path, std::string_view bytes) const;

  std::filesystem::path directory_;
  ShiftJisConverter converter_;
  FrameComposer composer_;
  PaletteImage image_{FrameComposer::kWidth, FrameComposer::kHeight};
  PaletteImage encoded_image_{FrameComposer::kWidth, FrameComposer::kHeight};  // what png_ shows
  std::string png_;
};

}  // namespace yomitas::host
