// Shared pieces of the graphics tests: a machine with an initialised driver, blocks built from
// raw little-endian bytes at the layout's offsets, and readers that turn the planes into pixel
// lists and row pictures to compare with.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "graphics/graphics_driver.h"
#include "graphics/graphics_param_block.h"
#include "platform/machine.h"

namespace yomitas::graphics::testing {

// A block written byte by byte, independently of the block type's own accessors.
class RawBlock {
 public:
  RawBlock& byte(std::size_t offset, int value) {
    bytes_[offset] = static_cast<uint8_t>(value & 0xFF);
    return *this;
  }
  RawBlock& word(std::size_t offset, int value) {
    bytes_[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes_[offset + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    return *this;
  }
  operator GraphicsParamBlock() const {
    GraphicsParamBlock block;
    block.bytes() = bytes_;
    return block;
  }

 private:
  std::array<uint8_t, GraphicsParamBlock::kSize> bytes_{};
};

inline RawBlock lineBlock(int x1, int y1, int x2, int y2, int colour, int kind) {
  return RawBlock().word(0, x1).word(2, y1).word(4, x2).word(6, y2).byte(8, colour).byte(9, kind);
}

inline RawBlock viewBlock(int x1, int y1, int x2, int y2) {
  return RawBlock().word(0, x1).word(2, y1).word(4, x2).word(6, y2).byte(8, 0xFF).byte(9, 0xFF);
}

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(Point, Point) = default;
  friend auto operator<=>(Point a, Point b) { return std::pair(a.y, a.x) <=> std::pair(b.y, b.x); }
};
inline std::ostream& operator<<(std::ostream& out, Point p) {
  return out << "(" << p.x << ", " << p.y << ")";
}
using Pixels = std::vector<Point>;

// The pixels x1..x2 of row y, appended.
inline Pixels& addRun(Pixels& pixels, int x1, int x2, int y) {
  for (int x = x1; x <= x2; ++x)
    pixels.push_back({x, y});
  return pixels;
}

// Every pixel of a page that is not colour 0, top row first, left to right.
inline Pixels litPixels(const platform::GraphicsVram& vram, int page = 0) {
  Pixels pixels;
  for (int offset = 0; offset < platform::GraphicsVram::kPlaneBytes; ++offset) {
    uint8_t any = 0;
    for (int k = 0; k < 4; ++k)
      any |= vram.plane(page, k)[static_cast<std::size_t>(offset)];
    for (int bit = 7; bit >= 0; --bit) {
      if ((any >> bit) & 1)
        pixels.push_back({offset % 80 * 8 + (7 - bit), offset / 80});
    }
  }
  return pixels;
}

// Pixels x1..x2 of row y as colour digits, "." for colour 0: "..7777..".
inline std::string rowPicture(const platform::GraphicsVram& vram, int y, int x1, int x2,
                              int page = 0) {
  std::string picture;
  for (int x = x1; x <= x2; ++x) {
    const int colour = vram.pixel(page, x, y);
    picture += colour == 0 ? '.' : "0123456789ABCDEF"[colour];
  }
  return picture;
}

inline std::array<platform::GraphicsVram::Plane, 4> planesOf(const platform::GraphicsVram& vram,
                                                             int page = 0) {
  return {vram.plane(page, 0), vram.plane(page, 1), vram.plane(page, 2), vram.plane(page, 3)};
}

// Every byte of a page's planes set to the given colour.
inline void paint(platform::Machine& machine, int colour) {
  for (int k = 0; k < 4; ++k) {
    auto plane = machine.graphicsVram().accessPlane(k);
    std::fill(plane.begin(), plane.end(), ((colour >> k) & 1) ? 0xFF : 0x00);
  }
}

struct DriverFixture {
  explicit DriverFixture(DrawingPath path = DrawingPath::kBytes) : driver(machine, path) {
    driver.gdrvCall(GD_INIT, GraphicsParamBlock{});
  }
  platform::VirtualClock clock;
  platform::Machine machine{platform::MachineSettings{}, clock};
  GraphicsDriver driver;
  platform::GraphicsVram& vram() { return machine.graphicsVram(); }
  void call(uint16_t code, const GraphicsParamBlock& block) { driver.gdrvCall(code, block); }
};

}  // namespace yomitas::graphics::testing
