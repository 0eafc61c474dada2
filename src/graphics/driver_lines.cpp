// Lines and boxes: GD_LINE with its clipped, styled line (Bresenham, both end points drawn), the
// box outline, the solid box fill that GD_CLS shares, and the tiled row fill. Pixels are written
// straight into the access page's planes exactly as the GRCG's read-modify-write with the
// drawing colour's tile would leave them (several times faster than a GRCG write per byte), and
// only inside the planes even when the view port reaches beyond the screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "graphics/graphics_driver.h"
#include "graphics/pixel_path.h"

namespace yomitas::graphics {
namespace {

namespace bios = platform::bios_area;
using platform::GraphicsVram;

constexpr int32_t kScreenRight = GraphicsVram::kWidth - 1;
constexpr int32_t kScreenBottom = GraphicsVram::kHeight - 1;
constexpr uint8_t kEgcFitted = 0x40;        // 054Dh bit 6
constexpr uint8_t kDrawingModeBits = 0x03;  // 054Dh: the GDC drawing mode last set (3 set, 2 clear)

// p / q rounded to nearest, halves away from zero: the truncated quotient plus the truncated
// quotient of twice the remainder.
int64_t roundedQuotient(int64_t p, int64_t q) {
  if (q == 0) {
    return 0;  // the clipper never divides by an empty span
  }
  return p / q + (2 * (p % q)) / q;
}

LineStyle rotateLeft(LineStyle style, int32_t n) {
  const int shift = static_cast<int>(n % 16);
  if (shift == 0) {
    return style;
  }
  return static_cast<LineStyle>((style << shift) | (style >> (16 - shift)));
}

// The bits of a byte in the opposite order: the nibbles swapped, then the pairs, then the bits.
uint8_t reverseBits(uint8_t byte) {
  unsigned b = byte;
  b = ((b & 0xF0u) >> 4) | ((b & 0x0Fu) << 4);
  b = ((b & 0xCCu) >> 2) | ((b & 0x33u) << 2);
  b = ((b & 0xAAu) >> 1) | ((b & 0x55u) << 1);
  return static_cast<uint8_t>(b);
}

uint8_t rotateRight(uint8_t byte, int shift) {
  if (shift == 0) {
    return byte;
  }
  return static_cast<uint8_t>((byte >> shift) | (byte << (8 - shift)));
}

// The bytes of a row that a span x1..x2 touches: the bytes it covers whole, stored without being
// read, and at either end at most one part byte whose other pixels stay. The hardware writes
// 16-pixel words masked FFFFh >> (x1 mod 16) and so on; byte masks cover exactly the same pixels.
struct Span {
  int32_t whole_first = 0;
  int32_t whole_count = 0;
  int32_t left = -1;  // the part byte at the left end, or -1
  int32_t right = -1;
  uint8_t left_mask = 0;
  uint8_t right_mask = 0;
};

Span spanOf(int32_t x1, int32_t x2) {
  const int32_t first = x1 >> 3;
  const int32_t last = x2 >> 3;
  auto first_mask = static_cast<uint8_t>(0xFF >> (x1 & 7));
  const auto last_mask = static_cast<uint8_t>(0xFF << (7 - (x2 & 7)));
  Span span;
  if (first == last) {
    first_mask &= last_mask;
    if (first_mask != 0xFF) {
      span.left = first;
      span.left_mask = first_mask;
      return span;
    }
    span.whole_first = first;
    span.whole_count = 1;
    return span;
  }
  span.whole_first = first_mask == 0xFF ? first : first + 1;
  const int32_t whole_last = last_mask == 0xFF ? last : last - 1;
  span.whole_count = whole_last - span.whole_first + 1;
  if (first_mask != 0xFF) {
    span.left = first;
    span.left_mask = first_mask;
  }
  if (last_mask != 0xFF) {
    span.right = last;
    span.right_mask = last_mask;
  }
  return span;
}

// A run of at most a row's bytes, eight at a time (the last eight overlapping when the count is
// not a multiple of 8; two overlapping fours for four to seven): short runs are the rule, and a
// library call per run costs more than it.
void fillBytes(uint8_t* bytes, int32_t count, uint8_t value) {
  const uint64_t eight = value * 0x0101010101010101u;
  if (count < 8) {
    if (count >= 4) {
      std::memcpy(bytes, &eight, 4);
      std::memcpy(bytes + count - 4, &eight, 4);
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      bytes[i] = value;
    }
    return;
  }
  for (int32_t i = 0; i + 8 <= count; i += 8) {
    std::memcpy(bytes + i, &eight, 8);
  }
  std::memcpy(bytes + count - 8, &eight, 8);
}

// One plane's row: the span's pixels take the bits of `value`, as a GRCG read-modify-write with
// that tile byte would leave them. The part bytes go first: reading a byte right after a wide
// store next to it stalls the processor.
inline void fillPlaneRow(uint8_t* row, const Span& span, uint8_t value) {
  if (span.left >= 0) {
    uint8_t& byte = row[span.left];
    byte = static_cast<uint8_t>((byte & ~span.left_mask) | (value & span.left_mask));
  }
  if (span.right >= 0) {
    uint8_t& byte = row[span.right];
    byte = static_cast<uint8_t>((byte & ~span.right_mask) | (value & span.right_mask));
  }
  fillBytes(row + span.whole_first, span.whole_count, value);
}

// Rows 0..rows - 1 of one plane from first_row on, as fillPlaneRow leaves each, with the span's
// bytes and masks held in locals so that no store into the plane makes them be read again.
void fillPlaneRows(uint8_t* first_row, int32_t rows, const Span& span, uint8_t value) {
  const int32_t left = span.left;
  const int32_t right = span.right;
  const int32_t whole_first = span.whole_first;
  const int32_t whole_count = span.whole_count;
  const auto left_keep = static_cast<uint8_t>(~span.left_mask);
  const auto left_set = static_cast<uint8_t>(value & span.left_mask);
  const auto right_keep = static_cast<uint8_t>(~span.right_mask);
  const auto right_set = static_cast<uint8_t>(value & span.right_mask);
  const uint64_t eight = value * 0x0101010101010101u;
  for (int32_t y = 0; y < rows; ++y) {
    uint8_t* const row = first_row + std::ptrdiff_t{y} * GraphicsVram::kBytesPerRow;
    if (left >= 0) {
      row[left] = static_cast<uint8_t>((row[left] & left_keep) | left_set);
    }
    if (right >= 0) {
      row[right] = static_cast<uint8_t>((row[right] & right_keep) | right_set);
    }
    uint8_t* const whole = row + whole_first;
    if (whole_count >= 8) {
      for (int32_t i = 0; i + 8 <= whole_count; i += 8) {
        std::memcpy(whole + i, &eight, 8);
      }
      std::memcpy(whole + whole_count - 8, &eight, 8);
    } else if (whole_count >= 4) {
      std::memcpy(whole, &eight, 4);
      std::memcpy(whole + whole_count - 4, &eight, 4);
    } else {
      for (int32_t i = 0; i < whole_count; ++i) {
        whole[i] = value;
      }
    }
  }
}

using PlanePointers = std::array<uint8_t*, GraphicsVram::kPlanes>;

// Pixel writes in one colour for slanted lines, gathered per plane byte and applied plane by
// plane: a shallow line writes each byte once, and a steep one runs down each plane in one pass
// instead of hopping between the four planes pixel by pixel.
class MaskedWrites {
 public:
  MaskedWrites(const PlanePointers& planes, PlaneBytes tile) : planes_(planes), tile_(tile) {}
  MaskedWrites(const MaskedWrites&) = delete;
  MaskedWrites& operator=(const MaskedWrites&) = delete;
  ~MaskedWrites() { flush(); }

  void add(int32_t offset, uint8_t bit) {
    if (count_ > 0 && offsets_[count_ - 1] == offset) {
      masks_[count_ - 1] = static_cast<uint8_t>(masks_[count_ - 1] | bit);
      return;
    }
    if (count_ == kBatch) {
      flush();
    }
    offsets_[count_] = offset;
    masks_[count_] = bit;
    ++count_;
  }

  void flush() {
    const std::size_t count = count_;
    for (std::size_t k = 0; k < planes_.size(); ++k) {
      uint8_t* const plane = planes_[k];
      const uint8_t value = tile_[k];
      for (std::size_t i = 0; i < count; ++i) {
        const uint8_t mask = masks_[i];
        uint8_t& byte = plane[offsets_[i]];
        byte = static_cast<uint8_t>((byte & ~mask) | (value & mask));
      }
    }
    count_ = 0;
  }

 private:
  static constexpr std::size_t kBatch = 64;
  PlanePointers planes_;
  PlaneBytes tile_;
  std::array<int32_t, kBatch> offsets_{};
  std::array<uint8_t, kBatch> masks_{};
  std::size_t count_ = 0;
};

bool styleBit(LineStyle style, int32_t i) {
  return ((style >> (15 - i % 16)) & 1) != 0;
}

uint16_t reverseStyle(LineStyle style) {
  return static_cast<uint16_t>(reverseBits(static_cast<uint8_t>(style >> 8)) |
                               (reverseBits(static_cast<uint8_t>(style & 0xFF)) << 8));
}

// The byte masks of a row drawn from from_x to to_x over the screen bytes lo..hi it touches.
// Pixel x takes style bit 15 - (i mod 16), i its distance from from_x. Drawn leftwards, the same
// pixels take the same bits as a rightward row from to_x with the style reversed and turned by
// the row's length, so one rightward rule serves both. Rightward, a byte's mask is the high byte
// of the style turned to the byte's first pixel, and the next byte's is the low byte of the same
// turn: the masks alternate between two values and are written eight at a time, the screen's
// edges and the row's ends then trimming the first and the last.
void rowMasks(std::array<uint8_t, GraphicsVram::kBytesPerRow + 8>& masks, int32_t from_x,
              int32_t to_x, LineStyle style) {
  int32_t start = from_x;
  LineStyle rightward = style;
  if (to_x < from_x) {
    start = to_x;
    rightward = rotateLeft(reverseStyle(style), 15 - (from_x - to_x) % 16);
  }
  const int32_t left = std::max(std::min(from_x, to_x), 0);
  const int32_t right = std::min(std::max(from_x, to_x), kScreenRight);
  const int32_t lo = left >> 3;
  const int32_t hi = right >> 3;
  const auto phase = static_cast<int32_t>(((lo * 8 - start) % 16 + 16) % 16);
  const LineStyle turned = rotateLeft(rightward, phase);
  const uint64_t pattern =
      uint64_t{0x0001000100010001} * static_cast<uint16_t>((turned >> 8) | (turned << 8));
  for (int32_t b = lo; b <= hi; b += 8) {
    std::memcpy(masks.data() + b, &pattern, 8);
  }
  masks[static_cast<std::size_t>(lo)] &= static_cast<uint8_t>(0xFF >> (left & 7));
  masks[static_cast<std::size_t>(hi)] &= static_cast<uint8_t>(0xFF << (7 - (right & 7)));
}

// A horizontal line, the usual case (frames, scales, box sides, the picture's progress line):
// the row's masks are made once, then every plane is written eight bytes at a time over the
// bytes the line spans.
void drawRow(const PlanePointers& planes, PlaneBytes tile, int32_t y, int32_t from_x, int32_t to_x,
             LineStyle style) {
  const int32_t lo = std::max(std::min(from_x, to_x), 0) >> 3;
  const int32_t hi = std::min(std::max(from_x, to_x), kScreenRight) >> 3;
  if (y < 0 || y > kScreenBottom || std::max(from_x, to_x) < 0 ||
      std::min(from_x, to_x) > kScreenRight) {
    return;
  }
  std::array<uint8_t, GraphicsVram::kBytesPerRow + 8> masks{};
  rowMasks(masks, from_x, to_x, style);
  const uint8_t* const row_masks = masks.data();
  const auto past = static_cast<std::size_t>(hi) + 1;
  for (std::size_t k = 0; k < planes.size(); ++k) {
    uint8_t* const row = planes[k] + std::ptrdiff_t{y} * GraphicsVram::kBytesPerRow;
    const uint8_t value = tile[k];
    const uint64_t values = value * uint64_t{0x0101010101010101};
    auto b = static_cast<std::size_t>(lo);
    for (; b + 8 <= past; b += 8) {
      uint64_t bytes = 0;
      uint64_t mask = 0;
      std::memcpy(&bytes, row + b, 8);
      std::memcpy(&mask, row_masks + b, 8);
      bytes = (bytes & ~mask) | (values & mask);
      std::memcpy(row + b, &bytes, 8);
    }
    for (; b < past; ++b) {
      const uint8_t m = row_masks[b];
      row[b] = static_cast<uint8_t>((row[b] & ~m) | (value & m));
    }
  }
}

// A vertical line: one pass down each plane.
void drawColumn(const PlanePointers& planes, PlaneBytes tile, int32_t x, int32_t from_y,
                int32_t to_y, LineStyle style) {
  if (x < 0 || x > kScreenRight) {
    return;
  }
  const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
  const int32_t step = to_y < from_y ? -1 : 1;
  const int32_t count = std::abs(to_y - from_y) + 1;
  const bool solid = style == kSolidStyle;
  for (std::size_t k = 0; k < planes.size(); ++k) {
    uint8_t* const column = planes[k] + x / 8;
    const auto value = static_cast<uint8_t>(tile[k] & bit);
    if (solid) {
      // The box sides and frames: every pixel on screen, so no per-pixel tests, and each plane's
      // bit either set or cleared all the way down.
      const int32_t top = std::max(std::min(from_y, to_y), 0);
      const int32_t bottom = std::min(std::max(from_y, to_y), kScreenBottom);
      const auto clear = static_cast<uint8_t>(~bit);
      for (int32_t y = top; y <= bottom && value != 0; ++y) {
        column[std::ptrdiff_t{y} * GraphicsVram::kBytesPerRow] |= bit;
      }
      for (int32_t y = top; y <= bottom && value == 0; ++y) {
        column[std::ptrdiff_t{y} * GraphicsVram::kBytesPerRow] &= clear;
      }
      continue;
    }
    for (int32_t i = 0, y = from_y; i < count; ++i, y += step) {
      if (y >= 0 && y <= kScreenBottom && styleBit(style, i)) {
        uint8_t& byte = column[std::ptrdiff_t{y} * GraphicsVram::kBytesPerRow];
        byte = static_cast<uint8_t>((byte & ~bit) | value);
      }
    }
  }
}

// A point seen along one axis: u the coordinate being clipped, v the other.
struct AxisPoint {
  int64_t u = 0;
  int64_t v = 0;
};

// Clips the segment a-b to low <= u <= high, both intersections computed from the end points as
// given; the points keep their order. False when nothing is left.
bool clipAxis(AxisPoint& a, AxisPoint& b, int64_t low, int64_t high) {
  const bool exchanged = a.u > b.u;
  if (exchanged) {
    std::swap(a, b);
  }
  AxisPoint first = a;
  AxisPoint second = b;
  if (a.u < low) {
    if (b.u < low) {
      return false;
    }
    first = {low, a.v + roundedQuotient((low - a.u) * (b.v - a.v), b.u - a.u)};
  } else if (a.u > high) {
    return false;
  }
  if (b.u > high) {
    second = {high, a.v + roundedQuotient((high - a.u) * (b.v - a.v), b.u - a.u)};
  }
  a = exchanged ? second : first;
  b = exchanged ? first : second;
  return true;
}

// Clips the line in x, then the result in y. The intersections lie on the segment, so every
// coordinate stays within the 16-bit range of the end points.
bool clipLine(const ViewPort& view, DevicePoint& a, DevicePoint& b) {
  if (view.x1 > view.x2 || view.y1 > view.y2) {
    return false;
  }
  AxisPoint ax{a.x, a.y};
  AxisPoint bx{b.x, b.y};
  if (!clipAxis(ax, bx, view.x1, view.x2)) {
    return false;
  }
  AxisPoint ay{ax.v, ax.u};
  AxisPoint by{bx.v, bx.u};
  if (!clipAxis(ay, by, view.y1, view.y2)) {
    return false;
  }
  a = {static_cast<int32_t>(ay.v), static_cast<int32_t>(ay.u)};
  b = {static_cast<int32_t>(by.v), static_cast<int32_t>(by.u)};
  return true;
}

}  // namespace

void GraphicsDriver::gdLine() {
  waitIdle();
  const DevicePoint a{block_.signedWord(0), block_.signedWord(2)};
  const DevicePoint b{block_.signedWord(4), block_.signedWord(6)};
  resolveColour(block_.byte(8));
  LineStyle style = block_.byte(10) == 0 ? kSolidStyle : block_.word(11);
  switch (block_.byte(9)) {
    case 0:
      lineKind(a, b, style);
      break;
    case 1:
      boxOutline(a, b, style);
      break;
    case 2:
      filledBox(a, b);
      break;
    default:
      break;  // not a figure kind: nothing is drawn
  }
  grcgOff();
}

// One clipped line. The style word is rotated by the pixels the clipper cut off the start, so the
// visible dashes sit where they would on the whole line; the caller keeps the rotated word.
void GraphicsDriver::lineKind(DevicePoint a, DevicePoint b, LineStyle& style) {
  DevicePoint from = a;
  DevicePoint to = b;
  if (!clipLine(view_port_, from, to)) {
    return;
  }
  style = rotateLeft(style, std::max(std::abs(from.x - a.x), std::abs(from.y - a.y)));
  drawLine(from, to, style);
}

// The four sides in the order the outline has always been drawn; they share the style word.
void GraphicsDriver::boxOutline(DevicePoint a, DevicePoint b, LineStyle& style) {
  lineKind(a, {b.x, a.y}, style);
  lineKind(a, {a.x, b.y}, style);
  lineKind({a.x, b.y}, b, style);
  lineKind({b.x, a.y}, b, style);
}

void GraphicsDriver::filledBox(DevicePoint a, DevicePoint b) {
  const int32_t left = std::max<int32_t>(std::min(a.x, b.x), view_port_.x1);
  const int32_t right = std::min<int32_t>(std::max(a.x, b.x), view_port_.x2);
  const int32_t top = std::max<int32_t>(std::min(a.y, b.y), view_port_.y1);
  const int32_t bottom = std::min<int32_t>(std::max(a.y, b.y), view_port_.y2);
  if (left > right || top > bottom) {
    return;
  }
  switch (block_.byte(10)) {
    case 0:
      solidFill(left, top, right, bottom, drawing_colour_);
      break;
    case 1:
      solidFill(left, top, right, bottom, resolveColour(block_.byte(11)));
      resolveColour(block_.byte(8));
      break;
    case 2:
      if (!tiledFill(left, top, right, bottom)) {
        return;
      }
      break;
    default:
      return;  // not a fill kind: nothing is drawn
  }
  LineStyle solid = kSolidStyle;
  boxOutline(a, b, solid);
}

// Rows of the tile at the block's far pointer, row (y - view y1) mod rows for row y, its bytes
// turned so that the tile's bit 7 falls on the view port's left edge. False, drawing nothing,
// when the tile has no whole row or its bytes run outside the machine's memory.
bool GraphicsDriver::tiledFill(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int rows = block_.byte(13) / 4;
  const platform::FarPointer at{block_.word(16), block_.word(14)};
  const auto tile = machine_.memory().span(at, static_cast<std::size_t>(rows) * 4);
  if (rows == 0 || tile.empty()) {
    return false;
  }
  const int32_t left = std::max(x1, 0);
  const int32_t right = std::min(x2, kScreenRight);
  const int32_t top = std::max(y1, 0);
  const int32_t bottom = std::min(y2, kScreenBottom);
  if (left > right || top > bottom) {
    return true;  // the box lies beyond the planes; its outline may not
  }
  if (path_ == DrawingPath::kPixels) {
    pixel_path::tiledBox(machine_.graphicsVram(), left, top, right, bottom, tile, rows,
                         {view_port_.x1, view_port_.y1});
    return true;
  }
  const int shift = view_port_.x1 & 7;
  const Span span = spanOf(left, right);
  const auto planes = machine_.graphicsVram().accessPlanes();
  for (std::size_t k = 0; k < planes.size(); ++k) {
    for (int32_t y = top; y <= bottom; ++y) {
      const auto row = static_cast<std::size_t>((y - view_port_.y1) % rows) * 4;
      fillPlaneRow(planes[k] + std::ptrdiff_t{y} * GraphicsVram::kBytesPerRow, span,
                   rotateRight(tile[row + k], shift));
    }
  }
  return true;
}

// The solid box fill of GD_LINE and GD_CLS. Whole rows are one contiguous run per plane.
void GraphicsDriver::solidFill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
  const int32_t left = std::max(x1, 0);
  const int32_t right = std::min(x2, kScreenRight);
  const int32_t top = std::max(y1, 0);
  const int32_t bottom = std::min(y2, kScreenBottom);
  if (left > right || top > bottom) {
    return;
  }
  if (path_ == DrawingPath::kPixels) {
    pixel_path::box(machine_.graphicsVram(), left, top, right, bottom, colour);
    return;
  }
  const PlaneBytes tile = colourTile(colour);
  const Span span = spanOf(left, right);
  const bool whole_rows = left == 0 && right == kScreenRight;
  if (whole_rows && top == 0 && bottom == kScreenBottom) {
    machine_.graphicsVram().fillAccessPage(tile);
    return;
  }
  const auto planes = machine_.graphicsVram().accessPlanes();
  for (std::size_t k = 0; k < planes.size(); ++k) {
    uint8_t* first_row = planes[k] + std::ptrdiff_t{top} * GraphicsVram::kBytesPerRow;
    if (whole_rows) {
      std::memset(first_row, tile[k],
                  static_cast<std::size_t>(bottom - top + 1) * GraphicsVram::kBytesPerRow);
      continue;
    }
    fillPlaneRows(first_row, bottom - top + 1, span, tile[k]);
  }
}

// The visible part of a line, from `from` to `to`: dmaj + 1 pixels, pixel i written when style
// bit 15 - (i mod 16) is 1.
void GraphicsDriver::drawLine(DevicePoint from, DevicePoint to, LineStyle style) {
  const int32_t dx = std::abs(to.x - from.x);
  const int32_t dy = std::abs(to.y - from.y);
  const int32_t step_x = to.x < from.x ? -1 : 1;
  const int32_t step_y = to.y < from.y ? -1 : 1;
  const bool x_major = dx >= dy;
  const int32_t major = x_major ? dx : dy;
  const int32_t minor = x_major ? dy : dx;
  figure_ = FigureParameters{drawing_colour_, drawing_operation_, from, to, style, 1, major, minor};
  prepareGdc(style);

  if (path_ == DrawingPath::kPixels) {
    pixel_path::line(machine_.graphicsVram(), from, to, style, drawing_colour_);
    return;
  }
  const PlanePointers planes = machine_.graphicsVram().accessPlanes();
  const PlaneBytes tile = colourTile(drawing_colour_);
  if (from.y == to.y) {
    drawRow(planes, tile, from.y, from.x, to.x, style);
    return;
  }
  if (from.x == to.x) {
    drawColumn(planes, tile, from.x, from.y, to.y, style);
    return;
  }
  MaskedWrites writes(planes, tile);
  int32_t x = from.x;
  int32_t y = from.y;
  int32_t error = 2 * minor - major;
  for (int32_t i = 0; i <= major; ++i) {
    // A view port reaching past the screen: such pixels have no plane bytes.
    const bool on_screen = x >= 0 && x <= kScreenRight && y >= 0 && y <= kScreenBottom;
    if (on_screen && styleBit(style, i)) {
      writes.add(y * GraphicsVram::kBytesPerRow + x / 8, static_cast<uint8_t>(0x80 >> (x & 7)));
    }
    if (x_major) {
      x += step_x;
    } else {
      y += step_y;
    }
    if (error >= 0) {
      if (x_major) {
        y += step_y;
      } else {
        x += step_x;
      }
      error += 2 * (minor - major);
    } else {
      error += 2 * minor;
    }
  }
}

// What the GDC is told before a line, kept so that the CRT BIOS's copies stay true: the pattern
// register (bit-reversed, as the GDC shifts it out from bit 0) and the drawing mode, set once
// with an EGC, and per plane, set or clear, without one.
void GraphicsDriver::prepareGdc(LineStyle style) {
  auto& memory = machine_.memory();
  if (memory.read16(bios::kPatternWord) != style) {
    waitIdle();
    gdcCommand(0x78);
    gdcParameter(reverseBits(static_cast<uint8_t>(style >> 8)));
    gdcParameter(reverseBits(static_cast<uint8_t>(style & 0xFF)));
    memory.write16(bios::kPatternWord, style);
  }
  uint8_t flags2 = biosByte(bios::kDisplayFlags);
  const bool egc = (flags2 & kEgcFitted) != 0;
  for (int k = 0; k < (egc ? 1 : GraphicsVram::kPlanes); ++k) {
    const uint8_t mode = egc || ((drawing_colour_ >> k) & 1) != 0 ? 3 : 2;
    if ((flags2 & kDrawingModeBits) != mode || egc) {
      flags2 = static_cast<uint8_t>((flags2 & ~kDrawingModeBits) | mode);
      gdcCommand(static_cast<uint8_t>(0x20 | mode));
    }
  }
  setBiosByte(bios::kDisplayFlags, flags2);
}

}  // namespace yomitas::graphics
