// The driver's two ways of writing the planes side by side: one machine draws eight pixels a
// byte, the other one pixel at a time, and after every one of thousands of random calls both
// pages of both machines hold the same bits. The calls are chosen to reach each byte-wide
// shortcut: rows in both directions at every phase of every style, partial and whole-row fills,
// hatched boxes under any view port, characters at every alignment and pixel rows that start and
// end anywhere, on and off the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/call_layer.h"
#include "graphics_test_support.h"

namespace yomitas::graphics {
namespace {

using platform::GraphicsVram;

// Empty when both machines' planes agree; else the first byte that differs.
std::string firstDifference(const GraphicsVram& bytes, const GraphicsVram& pixels) {
  for (int page = 0; page < GraphicsVram::kPages; ++page) {
    for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
      const auto& a = bytes.plane(page, k);
      const auto& b = pixels.plane(page, k);
      if (a == b)
        continue;
      const auto at = std::mismatch(a.begin(), a.end(), b.begin());
      if (at.first != a.end()) {
        const auto offset = at.first - a.begin();
        std::ostringstream text;
        text << "page " << page << " plane " << k << " row " << offset / 80 << " x "
             << offset % 80 * 8 << ": bytes " << std::hex << int{*at.first} << "h, pixels "
             << int{*at.second} << "h";
        return text.str();
      }
    }
  }
  return {};
}

// One machine for each path, given the same calls.
struct TwoPaths {
  testing::DriverFixture bytes{DrawingPath::kBytes};
  testing::DriverFixture pixels{DrawingPath::kPixels};

  void call(uint16_t code, const GraphicsParamBlock& block) {
    bytes.call(code, block);
    pixels.call(code, block);
  }
  std::string difference() { return firstDifference(bytes.vram(), pixels.vram()); }
  bool sameMemory() const {
    const auto span = [](const platform::Machine& m) {
      return m.memory().span(platform::FarPointer{0, 0}, platform::Memory::kSize);
    };
    const auto a = span(bytes.machine);
    const auto b = span(pixels.machine);
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
};

// Random blocks biased towards the figures the byte-wide code takes apart.
class RandomCalls {
 public:
  explicit RandomCalls(uint32_t seed) : random_(seed) {}

  int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(random_); }
  int near() { return pick(0, 7) == 0 ? pick(-40000, 40000) : pick(-60, 700); }

  GraphicsParamBlock line(platform::FarPointer tile) {
    GraphicsParamBlock block;
    for (auto& b : block.bytes())
      b = static_cast<uint8_t>(pick(0, 255));
    const bool bytes = pick(0, 3) == 0;  // whole plane bytes: x1 on a byte's first pixel
    const int x1 = bytes ? pick(-8, 80) * 8 : near();
    const int y1 = pick(-20, 420);
    const int shape = pick(0, 9);
    const int x2 = shape == 0 ? x1 : bytes ? x1 + pick(0, 3) * 8 + 7 : near();  // a column
    const int y2 = shape <= 6 && shape > 0 ? y1 : pick(-20, 420);               // mostly rows
    block.setWord(0, static_cast<uint16_t>(x1));
    block.setWord(2, static_cast<uint16_t>(y1));
    block.setWord(4, static_cast<uint16_t>(x2));
    block.setWord(6, static_cast<uint16_t>(y2));
    block.setByte(8, static_cast<uint8_t>(pick(0, 3) == 0 ? 0xFF : pick(0, 31)));
    block.setByte(9, static_cast<uint8_t>(pick(0, 6) < 4 ? 0 : pick(1, 2)));
    block.setByte(10, static_cast<uint8_t>(pick(0, 2)));
    if (pick(0, 1) == 0)
      block.setWord(11, pick(0, 1) == 0 ? 0xAAAA : 0xFFFF);
    block.setByte(13, static_cast<uint8_t>(pick(0, 36)));
    block.setWord(14, tile.offset);
    block.setWord(16, tile.segment);
    return block;
  }

  GraphicsParamBlock view() {
    if (pick(0, 3) == 0)
      return testing::viewBlock(0, 0, 639, 399);
    const int x1 = near();
    const int y1 = pick(-40, 440);
    const int x2 = pick(0, 3) == 0 ? x1 + pick(0, 16) : near();
    const int y2 = pick(-40, 440);
    return testing::viewBlock(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                              std::max(y1, y2));
  }

  GraphicsParamBlock character() {
    static constexpr std::array<int, 6> kCodes = {0x0041, 0x007C, 0x00B1, 0x0141, 0x3021, 0x889F};
    return testing::RawBlock()
        .word(0, pick(-20, 650))
        .word(2, pick(-20, 410))
        .word(4, kCodes[static_cast<std::size_t>(pick(0, 5))])
        .byte(6, pick(0, 5))
        .byte(7, pick(0, 1))
        .byte(8, pick(0, 31))
        .byte(9, pick(0, 31));
  }

 private:
  std::mt19937 random_;
};

TEST(DrawingPaths, RandomDriverCallsLeaveTheSameBitsByteWideAsPixelByPixel) {
  TwoPaths paths;
  RandomCalls calls(20270102);
  // The same hatch tile at the same place in both machines.
  const platform::FarPointer tile = paths.bytes.machine.memory().allocate(36);
  ASSERT_EQ(paths.pixels.machine.memory().allocate(36).linear(), tile.linear());
  for (int i = 0; i < 36; ++i) {
    const auto value = static_cast<uint8_t>(calls.pick(0, 255));
    paths.bytes.machine.memory().write8(tile.linear() + static_cast<uint32_t>(i), value);
    paths.pixels.machine.memory().write8(tile.linear() + static_cast<uint32_t>(i), value);
  }
  for (int i = 0; i < 15000; ++i) {
    const int kind = calls.pick(0, 99);
    std::string what;
    if (kind < 60) {
      paths.call(GD_LINE, calls.line(tile));
      what = "GD_LINE";
    } else if (kind < 75) {
      paths.call(GD_VIEW, calls.view());
      what = "GD_VIEW";
    } else if (kind < 92) {
      paths.call(GD_KANJI, calls.character());
      what = "GD_KANJI";
    } else if (kind < 95) {
      paths.call(GD_CLS, testing::RawBlock().byte(0, 2));
      what = "GD_CLS";
    } else if (kind < 98) {
      paths.call(GD_SCREEN, testing::RawBlock().byte(0, 3).byte(2, calls.pick(0, 1)).byte(3, 1));
      what = "GD_SCREEN";
    } else {
      paths.call(GD_PALETTE, testing::RawBlock().byte(0, 0).word(1, calls.pick(0, 4095)));
      what = "GD_PALETTE";
    }
    ASSERT_EQ(paths.difference(), "") << "call " << i << " " << what;
  }
  EXPECT_TRUE(paths.sameMemory());
  EXPECT_EQ(paths.bytes.driver.viewPort(), paths.pixels.driver.viewPort());
}

TEST(DrawingPaths, RandomCallLayerRoutinesLeaveTheSameBitsByteWideAsPixelByPixel) {
  TwoPaths paths;
  GraphicsCallLayer bytes{paths.bytes.machine, paths.bytes.driver};
  GraphicsCallLayer pixels{paths.pixels.machine, paths.pixels.driver};
  RandomCalls calls(19990909);
  std::vector<uint8_t> colours(700);
  for (auto& c : colours)
    c = static_cast<uint8_t>(calls.pick(0, 255));
  const auto both = [&](auto&& routine) {
    routine(bytes);
    routine(pixels);
  };
  for (int i = 0; i < 4000; ++i) {
    const int kind = calls.pick(0, 9);
    const int x1 = calls.near();
    const int x2 = calls.near();
    const int y1 = calls.pick(-20, 420);
    const int y2 = calls.pick(-20, 420);
    const int n = calls.pick(0, 12);
    switch (kind) {
      case 0:
      case 1:
      case 2: {
        // The picture's rows: any start, any length, under a progress line.
        const auto count = static_cast<int32_t>(calls.pick(-2, 700));
        both([&](GraphicsCallLayer& l) { l.grPixelRow(x1, y1, colours, count); });
        break;
      }
      case 3:
      case 4:
        both([&](GraphicsCallLayer& l) {
          l.grLineStyle(n);
          l.grColor(y2);
          l.grMove(x1, y1);
          l.grLineTo(x2, kind == 3 ? y1 : y2);
        });
        break;
      case 5:
        both([&](GraphicsCallLayer& l) { l.grView(x1, x2, y1, y2); });
        break;
      case 6:
        both([&](GraphicsCallLayer& l) {
          l.grColor(n);
          l.grBoxFill(x1, x2, y1, y2);
        });
        break;
      case 7: {
        const int pattern = calls.pick(0, 17);
        both([&](GraphicsCallLayer& l) {
          l.grBoxHatch(x1, x2, y1, y2, n, pattern, 1, n & 1, n & 2, n & 4);
        });
        break;
      }
      case 8:
        both([&](GraphicsCallLayer& l) { l.grClearGraphics(); });
        break;
      default:
        both([&](GraphicsCallLayer& l) { l.grScreen(1 + (n & 1), 1); });
        break;
    }
    ASSERT_EQ(paths.difference(), "") << "call " << i << " routine " << kind;
  }
  EXPECT_TRUE(paths.sameMemory());
}

}  // namespace
}  // namespace yomitas::graphics
