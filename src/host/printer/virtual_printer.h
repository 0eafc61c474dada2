// The virtual printer: an 8-dot dot-matrix printer that decodes the byte stream the program sends
// (8-dot bit images, line-feed pitch, CR, LF, FF, the initialisation and the kanji in/out
// sequences, text in the 8 x 16 font) onto pages of dots, 1/80 inch across and 1/60 inch down.
// Text rows are printed at 1/120 inch, two to a page row, so a line of text fits in 1/6 inch.
// A page ends with FF, or at power-off when it holds dots (a page cut short); unknown bytes are
// skipped and counted.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/character_generator.h"

namespace yomitas::host {

struct PrintedPage {
  static constexpr int kWidthDots = 640;  // 8 inches
  int height_dots = 0;
  std::vector<uint8_t> dots;  // row by row, 1 where a dot was printed
  bool cut_short = false;     // taken out at power-off before its form feed: as far as printed

  bool dot(int x, int y) const {
    return dots[static_cast<std::size_t>(y) * kWidthDots + static_cast<std::size_t>(x)] != 0;
  }
};

class VirtualPrinter {
 public:
  using PageSink = std::function<void(const PrintedPage&)>;

  VirtualPrinter(const platform::CharacterGenerator& cg, PageSink sink)
      : cg_(cg), sink_(std::move(sink)) {}

  void receive(uint8_t byte);
  // The printer is switched off: a page that holds dots comes out.
  void powerOff();

  uint64_t skippedBytes() const { return skipped_bytes_; }

 private:
  enum class State : uint8_t { kText, kEscape, kEscapeArguments, kFs, kBitImage, kKanjiTrail };

  static constexpr int kDefaultPitch120 = 20;  // 1/6 inch
  static constexpr int kMaxHeightDots = 32767;
  static constexpr int kGlyphRows = 16;  // printed at 1/120 inch each

  void text(uint8_t byte);
  void escape(uint8_t byte);
  void escapeArgument(uint8_t byte);
  void runEscape();
  void bitImage(uint8_t byte);
  void kanjiTrail(uint8_t byte);
  void skip(uint64_t count) { skipped_bytes_ += count; }
  void reset();

  void drawGlyph(const uint8_t* rows, int bytes_per_row);
  void plot(int x, int y);
  int dotRow() const { return static_cast<int>(y_120_ / 2); }
  void endPage(bool cut_short);

  const platform::CharacterGenerator& cg_;
  PageSink sink_;
  State state_ = State::kText;
  uint8_t command_ = 0;             // the ESC command whose arguments are being read
  std::vector<uint8_t> arguments_;  // its argument bytes so far
  std::size_t arguments_needed_ = 0;
  int bit_image_left_ = 0;  // columns of bit image still to come
  uint8_t kanji_lead_ = 0;
  bool kanji_ = false;                // between ESC K and ESC H
  int pitch_120_ = kDefaultPitch120;  // line feed, in 1/120 inch
  int x_dots_ = 0;
  int64_t y_120_ = 0;          // paper position, in 1/120 inch
  std::vector<uint8_t> dots_;  // the page so far, PrintedPage::kWidthDots per row
  bool inked_ = false;
  uint64_t skipped_bytes_ = 0;
};

}  // namespace yomitas::host
