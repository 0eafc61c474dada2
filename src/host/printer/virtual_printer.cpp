#include "host/printer/virtual_printer.h"

#include <algorithm>

namespace yomitas::host {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kFs = 0x1C;

bool allDigits(const std::vector<uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b >= '0' && b <= '9'; });
}

int decimal(const std::vector<uint8_t>& digits) {
  int value = 0;
  for (const uint8_t d : digits) {
    value = value * 10 + (d - '0');
  }
  return value;
}

}  // namespace

void VirtualPrinter::receive(uint8_t byte) {
  switch (state_) {
    case State::kText:
      text(byte);
      break;
    case State::kEscape:
      escape(byte);
      break;
    case State::kEscapeArguments:
      escapeArgument(byte);
      break;
    case State::kFs:
      // FS A and FS B switch the printer's character mode around each kanji; the dots do not
      // depend on them.
      state_ = State::kText;
      if (byte != 'A' && byte != 'B') {
        skip(2);
      }
      break;
    case State::kBitImage:
      bitImage(byte);
      break;
    case State::kKanjiTrail:
      kanjiTrail(byte);
      break;
  }
}

void VirtualPrinter::text(uint8_t byte) {
  switch (byte) {
    case kEsc:
      state_ = State::kEscape;
      return;
    case kFs:
      state_ = State::kFs;
      return;
    case 0x0D:
      x_dots_ = 0;
      return;
    case 0x0A:
      y_120_ += pitch_120_;
      return;
    case 0x0C:
      endPage(false);
      return;
    case 0x00:
      return;  // filler after a line end
    default:
      break;
  }
  if (kanji_ && byte >= 0x21 && byte <= 0x7E) {
    kanji_lead_ = byte;
    state_ = State::kKanjiTrail;
    return;
  }
  if (byte < 0x20 || byte == 0x7F) {
    skip(1);
    return;
  }
  const auto glyph = cg_.halfWidth(byte);
  drawGlyph(glyph.data(), 1);
  x_dots_ += 8;
}

void VirtualPrinter::escape(uint8_t byte) {
  state_ = State::kText;
  command_ = byte;
  arguments_.clear();
  switch (byte) {
    case 'c':  // ESC c 1: initialise
      arguments_needed_ = 1;
      break;
    case 'T':  // ESC T nn: line feed of nn/120 inch
      arguments_needed_ = 2;
      break;
    case 'S':  // ESC S nnnn: nnnn columns of 8-dot bit image follow
      arguments_needed_ = 4;
      break;
    case 'K':
      kanji_ = true;
      return;
    case 'H':
      kanji_ = false;
      return;
    case 'D':
      return;  // sent before every band; the 8-dot image needs no further set-up here
    default:
      skip(2);
      return;
  }
  state_ = State::kEscapeArguments;
}

void VirtualPrinter::escapeArgument(uint8_t byte) {
  arguments_.push_back(byte);
  if (arguments_.size() == arguments_needed_) {
    state_ = State::kText;
    runEscape();
  }
}

void VirtualPrinter::runEscape() {
  const uint64_t length = 2 + arguments_.size();
  if (command_ == 'c') {
    if (arguments_[0] == '1') {
      reset();
    } else {
      skip(length);
    }
    return;
  }
  if (!allDigits(arguments_)) {
    skip(length);
    return;
  }
  if (command_ == 'T') {
    pitch_120_ = decimal(arguments_);
  } else {
    bit_image_left_ = decimal(arguments_);
    if (bit_image_left_ > 0) {
      state_ = State::kBitImage;
    }
  }
}

void VirtualPrinter::bitImage(uint8_t byte) {
  for (int bit = 0; bit < 8; ++bit) {
    if (byte & (1 << bit)) {
      plot(x_dots_, dotRow() + bit);  // bit 0 is the top dot
    }
  }
  ++x_dots_;
  if (--bit_image_left_ == 0) {
    state_ = State::kText;
  }
}

void VirtualPrinter::kanjiTrail(uint8_t byte) {
  state_ = State::kText;
  if (byte < 0x21 || byte > 0x7E) {
    skip(1);  // the lead without a trail
    text(byte);
    return;
  }
  const auto glyph = cg_.fullWidth(static_cast<uint16_t>(kanji_lead_ << 8 | byte));
  drawGlyph(glyph.data(), 2);
  x_dots_ += 16;
}

void VirtualPrinter::reset() {
  kanji_ = false;
  pitch_120_ = kDefaultPitch120;
}

void VirtualPrinter::drawGlyph(const uint8_t* rows, int bytes_per_row) {
  // The head prints a character's 16 rows at 1/120 inch, so that they fit in the default line of
  // 20/120 inch; on the page's 1/60-inch rows each row lands in the one that holds it.
  for (int r = 0; r < kGlyphRows; ++r) {
    const int y = static_cast<int>((y_120_ + r) / 2);
    for (int b = 0; b < bytes_per_row; ++b) {
      const uint8_t bits = rows[r * bytes_per_row + b];
      for (int x = 0; x < 8; ++x) {
        if (bits & (0x80 >> x)) {
          plot(x_dots_ + b * 8 + x, y);
        }
      }
    }
  }
}

void VirtualPrinter::plot(int x, int y) {
  if (x < 0 || x >= PrintedPage::kWidthDots || y < 0 || y >= kMaxHeightDots) {
    return;  // off the paper
  }
  const auto at =
      static_cast<std::size_t>(y) * PrintedPage::kWidthDots + static_cast<std::size_t>(x);
  if (at >= dots_.size()) {
    dots_.resize((static_cast<std::size_t>(y) + 1) * PrintedPage::kWidthDots, 0);
  }
  dots_[at] = 1;
  inked_ = true;
}

void VirtualPrinter::endPage(bool cut_short) {
  const auto fed_rows =
      static_cast<std::size_t>(std::min<int64_t>((y_120_ + 1) / 2, kMaxHeightDots));
  PrintedPage page;
  page.dots = std::move(dots_);
  const std::size_t rows =
      std::max({fed_rows, page.dots.size() / PrintedPage::kWidthDots, std::size_t{1}});
  page.dots.resize(rows * PrintedPage::kWidthDots, 0);
  page.height_dots = static_cast<int>(rows);
  page.cut_short = cut_short;
  dots_.clear();
  inked_ = false;
  x_dots_ = 0;
  y_120_ = 0;
  if (sink_) {
    sink_(page);
  }
}

void VirtualPrinter::powerOff() {
  if (inked_) {
    endPage(true);
  }
}

}  // namespace yomitas::host
