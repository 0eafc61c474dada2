// The call layer's routines. Arguments are the application's 32-bit integers of which only the
// low 16 bits count (8 for colours, flags and modes), so every conversion below works on those
// bits in unsigned arithmetic: no argument value can overflow.
#include "graphics/call_layer.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/hatch_patterns.h"
#include "graphics/pixel_path.h"
#include "platform/sjis.h"

namespace yomitas::graphics {
namespace {

using platform::GraphicsVram;

constexpr uint16_t kTopRow = 399;  // y = 399 - y turns bottom-up into top-down rows
constexpr std::size_t kTileBytes = 32;

uint16_t low16(int32_t value) {
  return static_cast<uint16_t>(static_cast<uint32_t>(value));
}
uint8_t low8(int32_t value) {
  return static_cast<uint8_t>(static_cast<uint32_t>(value));
}
uint16_t deviceY(int32_t y) {
  return static_cast<uint16_t>(kTopRow - low16(y));
}

LineStyle rotateLeft(LineStyle style, int32_t n) {
  const int shift = static_cast<int>(n % 16);
  if (shift == 0) {
    return style;
  }
  return static_cast<LineStyle>((style << shift) | (style >> (16 - shift)));
}

// Plane k's byte of eight pixels whose colours are the bytes of `eight`, first pixel in the low
// byte: bit k of each colour is masked out and one multiplication gathers the eight bits into
// the top byte, the first pixel in bit 7 (every partial product lands on its own bit, so nothing
// carries).
constexpr uint8_t planeByte(uint64_t eight, int k) {
  const uint64_t bits = (eight >> k) & 0x0101010101010101u;
  return static_cast<uint8_t>((bits * 0x8040201008040201u) >> 56);
}

// Eight colour bytes, the first in the low byte.
uint64_t loadEight(const uint8_t* bytes) {
  uint64_t eight = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&eight, bytes, sizeof eight);
  } else {
    for (int j = 0; j < 8; ++j)
      eight |= uint64_t{bytes[j]} << (8 * j);
  }
  return eight;
}

using RowPlanes = std::array<uint8_t*, GraphicsVram::kPlanes>;

// Plane bytes `byte` and `byte` + 1 of the row from the sixteen colour bytes at `colours`. Each
// eight colours are put in reverse order, so that once plane k's bit is shifted to the top of
// every byte the sign-bit mask holds the first pixel in bit 7: its two bytes are plane k's two
// bytes in screen order.
void sixteenPixels(const uint8_t* colours, RowPlanes planes, int32_t byte) {
#if defined(__SSE2__)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(colours));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  // Little-endian: the mask's low byte, the first eight pixels, goes to the lower address.
  const auto put = [byte](uint8_t* plane, int mask) {
    const auto two = static_cast<uint16_t>(mask);
    std::memcpy(plane + byte, &two, sizeof two);
  };
  put(planes[0], _mm_movemask_epi8(_mm_slli_epi16(v, 7)));
  put(planes[1], _mm_movemask_epi8(_mm_slli_epi16(v, 6)));
  put(planes[2], _mm_movemask_epi8(_mm_slli_epi16(v, 5)));
  put(planes[3], _mm_movemask_epi8(_mm_slli_epi16(v, 4)));
#else
  for (int32_t half = 0; half < 2; ++half) {
    const uint64_t eight = loadEight(colours + 8 * half);
    for (std::size_t k = 0; k < planes.size(); ++k) {
      planes[k][byte + half] = planeByte(eight, static_cast<int>(k));
    }
  }
#endif
}

static_assert(planeByte(0x0000000000000001u, 0) == 0x80);
static_assert(planeByte(0x0100000000000000u, 0) == 0x01);
static_assert(planeByte(0x0808080808080808u, 3) == 0xFF);
static_assert(planeByte(0x0002000200020002u, 1) == 0xAA);

}  // namespace

TileBuffer hatchTile(int pattern, const std::array<bool, 4>& planes_on) {
  TileBuffer tile{};
  if (pattern < kFirstHatch || pattern >= kFirstHatch + static_cast<int>(kHatchPatterns.size())) {
    return tile;
  }
  const HatchPattern& rows = kHatchPatterns[static_cast<std::size_t>(pattern - kFirstHatch)];
  for (std::size_t k = 0; k < planes_on.size(); ++k) {
    if (!planes_on[k]) {
      continue;
    }
    for (std::size_t row = 0; row < rows.size(); ++row) {
      tile[row * 4 + k] = rows[row];
    }
  }
  return tile;
}

GraphicsCallLayer::GraphicsCallLayer(platform::Machine& machine, GraphicsDriver& driver)
    : machine_(machine), driver_(driver), tile_at_(machine.memory().allocate(kTileBytes)) {}

void GraphicsCallLayer::call(uint16_t code) {
  driver_.gdrvCall(code, block_);
}

void GraphicsCallLayer::setLineBlock(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2,
                                     uint8_t kind) {
  block_.setWord(0, x1);
  block_.setWord(2, y1);
  block_.setWord(4, x2);
  block_.setWord(6, y2);
  block_.setByte(8, colour_);
  block_.setByte(9, kind);
}

void GraphicsCallLayer::grScreen(int32_t page, int32_t display) {
  block_.setByte(0, 3);
  block_.setByte(2, static_cast<uint8_t>(low8(page) - 1));
  block_.setByte(3, low8(display) == 2 ? 0x21 : low8(display));
  call(GD_SCREEN);
  screen_ = ScreenSetting{static_cast<int32_t>(static_cast<uint32_t>(page) - 1u), display};
}

void GraphicsCallLayer::grView(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  LayerViewPort view{low16(x1), low16(x2), deviceY(y1), deviceY(y2)};
  if (view.x1 > view.x2) {
    std::swap(view.x1, view.x2);
  }
  if (view.y1 > view.y2) {
    std::swap(view.y1, view.y2);
  }
  view_ = view;
  block_.setWord(0, view.x1);
  block_.setWord(2, view.y1);
  block_.setWord(4, view.x2);
  block_.setWord(6, view.y2);
  block_.setByte(8, 0xFF);
  block_.setByte(9, 0xFF);
  call(GD_VIEW);
}

void GraphicsCallLayer::grPalette(int32_t index, int32_t r, int32_t g, int32_t b) {
  block_.setByte(0, low8(index));
  block_.setWord(1, static_cast<uint16_t>(low16(g) * 256u + low16(r) * 16u + low16(b)));
  call(GD_PALETTE);
}

void GraphicsCallLayer::grCls(int32_t mode) {
  if (low8(mode) == 3) {
    // The whole screen, for the driver only: the remembered view port stays as it was.
    block_.setWord(0, 0);
    block_.setWord(2, 0);
    block_.setWord(4, GraphicsVram::kWidth - 1);
    block_.setWord(6, GraphicsVram::kHeight - 1);
    block_.setByte(8, 0xFF);
    block_.setByte(9, 0xFF);
    call(GD_VIEW);
  }
  block_.setByte(0, low8(mode));
  call(GD_CLS);
}

void GraphicsCallLayer::grClearGraphics() {
  block_.setByte(0, 2);
  call(GD_CLS);
}

void GraphicsCallLayer::grColor(int32_t colour) {
  colour_ = low8(colour);
}

void GraphicsCallLayer::grLineStyle(int32_t n) {
  const uint16_t index = low16(n);
  if (index < kLineStyles.size()) {
    style_ = kLineStyles[index];
  }
}

void GraphicsCallLayer::grMove(int32_t x, int32_t y) {
  x_ = low16(x);
  y_ = deviceY(y);
}

// After the line the style turns by its length, so that a connected line goes on with the dash
// pattern where this one ended (its first pixel, this line's last, taking the same bit).
void GraphicsCallLayer::grLineTo(int32_t x, int32_t y) {
  const uint16_t to_x = low16(x);
  const uint16_t to_y = deviceY(y);
  setLineBlock(x_, y_, to_x, to_y, 0);
  block_.setByte(10, 1);
  block_.setWord(11, style_);
  call(GD_LINE);
  const int32_t dx = std::abs(static_cast<int16_t>(to_x) - static_cast<int16_t>(x_));
  const int32_t dy = std::abs(static_cast<int16_t>(to_y) - static_cast<int16_t>(y_));
  style_ = rotateLeft(style_, std::max(dx, dy));
  x_ = to_x;
  y_ = to_y;
}

void GraphicsCallLayer::grWhere(int32_t& x, int32_t& y) const {
  x = x_;
  y = static_cast<uint16_t>(kTopRow - y_);
}

void GraphicsCallLayer::grBox(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  setLineBlock(low16(x1), deviceY(y1), low16(x2), deviceY(y2), 1);
  block_.setByte(10, 1);
  block_.setWord(11, style_);
  call(GD_LINE);
  grMove(x2, y2);
}

void GraphicsCallLayer::grBoxFill(int32_t x1, int32_t x2, int32_t y1, int32_t y2) {
  setLineBlock(low16(x1), deviceY(y1), low16(x2), deviceY(y2), 2);
  block_.setByte(10, 0);
  block_.setByte(11, colour_);
  call(GD_LINE);
  grMove(x2, y2);
}

void GraphicsCallLayer::grBoxHatch(int32_t x1, int32_t x2, int32_t y1, int32_t y2, int32_t colour,
                                   int32_t pattern, int32_t r, int32_t g, int32_t b, int32_t i) {
  const int number = low16(pattern);
  if (number < kFirstHatch || number >= kFirstHatch + static_cast<int>(kHatchPatterns.size())) {
    return;
  }
  const TileBuffer tile =
      hatchTile(number, {low8(b) != 0, low8(r) != 0, low8(g) != 0, low8(i) != 0});
  std::copy(tile.begin(), tile.end(), machine_.memory().span(tile_at_, tile.size()).begin());
  setLineBlock(low16(x1), deviceY(y1), low16(x2), deviceY(y2), 2);
  block_.setByte(8, low8(colour));
  block_.setByte(10, 2);
  block_.setByte(13, static_cast<uint8_t>(tile.size()));
  block_.setWord(14, tile_at_.offset);
  block_.setWord(16, tile_at_.segment);
  call(GD_LINE);
}

void GraphicsCallLayer::grKanji(int32_t x, int32_t y, std::span<const uint8_t> character,
                                int32_t kind, int32_t mode) {
  const uint8_t first = character.empty() ? 0 : character[0];
  const uint8_t second = character.size() < 2 ? 0 : character[1];
  uint16_t code = 0;
  switch (low8(kind)) {
    case 1:
      code = static_cast<uint16_t>(0x0100 | first);  // the 8 x 8 font
      break;
    case 2:
      code = static_cast<uint16_t>(0x8000 | first);  // the 8 x 16 font
      break;
    default:
      code = platform::sjisToJis(first, second);
      break;
  }
  block_.setWord(0, low16(x));
  block_.setWord(2, deviceY(y));
  block_.setWord(4, code);
  block_.setByte(6, low8(mode));
  block_.setByte(7, 1);
  block_.setByte(8, colour_);
  block_.setByte(9, 0);
  call(GD_KANJI);
  grMove(x, y);
}

// Straight into the access page's planes: each pixel's bit is cleared in all four planes and set
// in those of its colour. A byte whose eight pixels are all written is made at once, plane by
// plane, from eight colour bytes; pixels that fall outside the screen are dropped rather than
// written past the planes.
void GraphicsCallLayer::grPixelRow(int32_t x, int32_t y, std::span<const uint8_t> colours,
                                   int32_t count) {
  const int32_t row = static_cast<int16_t>(deviceY(y));
  const int64_t start = static_cast<int16_t>(low16(x));
  const int64_t pixels = std::min<int64_t>(count, static_cast<int64_t>(colours.size()));
  if (pixels <= 0 || row < 0 || row >= GraphicsVram::kHeight) {
    return;
  }
  const auto first = static_cast<int32_t>(std::max<int64_t>(start, 0));
  const auto last =
      static_cast<int32_t>(std::min<int64_t>(start + pixels - 1, GraphicsVram::kWidth - 1));
  if (first > last) {
    return;
  }
  if (driver_.drawingPath() == DrawingPath::kPixels) {
    pixel_path::row(machine_.graphicsVram(), row, start, colours, first, last);
    return;
  }
  auto& vram = machine_.graphicsVram();
  const std::ptrdiff_t at = std::ptrdiff_t{row} * GraphicsVram::kBytesPerRow;
  const RowPlanes page = vram.accessPlanes();
  uint8_t* const plane0 = page[0] + at;
  uint8_t* const plane1 = page[1] + at;
  uint8_t* const plane2 = page[2] + at;
  uint8_t* const plane3 = page[3] + at;
  // The pixels from..to of one byte, the others kept: their colours put in their places of an
  // eight, the byte's other places left 0 and masked off.
  const auto partByte = [&](int32_t byte, int32_t from, int32_t to) {
    std::array<uint8_t, 8> group{};
    for (int32_t px = from; px <= to; ++px) {
      group[static_cast<std::size_t>(px & 7)] = colours[static_cast<std::size_t>(px - start)];
    }
    const uint64_t eight = loadEight(group.data());
    const auto mask = static_cast<uint8_t>((0xFF >> (from & 7)) & (0xFF << (7 - (to & 7))));
    const RowPlanes planes{plane0, plane1, plane2, plane3};
    for (std::size_t k = 0; k < planes.size(); ++k) {
      uint8_t& out = planes[k][byte];
      out = static_cast<uint8_t>((out & ~mask) | (planeByte(eight, static_cast<int>(k)) & mask));
    }
  };
  // The bytes whose eight pixels are all written, and the part bytes at either end.
  const int32_t whole_first = (first + 7) / 8;
  const int32_t whole_last = (last + 1) / 8 - 1;
  if (whole_first > whole_last) {
    partByte(first / 8, first, std::min(last, first / 8 * 8 + 7));
    if (last / 8 != first / 8)
      partByte(last / 8, last / 8 * 8, last);
    return;
  }
  if (first % 8 != 0)
    partByte(first / 8, first, first / 8 * 8 + 7);
  if (last % 8 != 7)
    partByte(last / 8, last / 8 * 8, last);
  const uint8_t* source = colours.data() + (std::ptrdiff_t{whole_first} * 8 - start);
  int32_t byte = whole_first;
  for (const RowPlanes planes{plane0, plane1, plane2, plane3}; byte + 1 <= whole_last;
       byte += 2, source += 16) {
    sixteenPixels(source, planes, byte);
  }
  for (; byte <= whole_last; ++byte, source += 8) {
    const uint64_t eight = loadEight(source);
    plane0[byte] = planeByte(eight, 0);
    plane1[byte] = planeByte(eight, 1);
    plane2[byte] = planeByte(eight, 2);
    plane3[byte] = planeByte(eight, 3);
  }
}

}  // namespace yomitas::graphics
