// Random blocks and random arguments: whatever 30 bytes and function code the driver is given,
// and whatever 32-bit arguments the call layer is given, each call changes only the pixels it may
// reach (the view port within the screen, on the access page) and nothing around them: the rest
// of both pages, the palette after the planes and machine memory are guard regions that must come
// back as they were. The sanitizer build runs these for overflows; the caller's block comes back
// unchanged.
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

// The pixels a call may change: a rectangle of one page, taken within the screen; empty when
// x1 > x2 or y1 > y2 there.
struct OpenArea {
  int page = 0;
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};

// The driver's view port on the access page: what a drawing call may reach.
OpenArea viewArea(const GraphicsDriver& driver, const GraphicsVram& vram) {
  const ViewPort& v = driver.viewPort();
  return {vram.accessPage(), v.x1, v.y1, v.x2, v.y2};
}

// Both pages as they stood before a call. After it, every byte outside the call's open area must
// be as it was (an overrun of one plane lands in the next one, or in the other page); then the
// open area's new bytes are taken in for the next call.
class PlaneGuard {
 public:
  explicit PlaneGuard(const GraphicsVram& vram) {
    for (int page = 0; page < GraphicsVram::kPages; ++page) {
      for (int k = 0; k < GraphicsVram::kPlanes; ++k)
        saved_[index(page, k)] = vram.plane(page, k);
    }
  }

  // Empty when nothing outside the area changed; else where the first change is.
  std::string changesOutside(const GraphicsVram& vram, OpenArea area) {
    area.x1 = std::max(area.x1, 0);
    area.y1 = std::max(area.y1, 0);
    area.x2 = std::min(area.x2, GraphicsVram::kWidth - 1);
    area.y2 = std::min(area.y2, GraphicsVram::kHeight - 1);
    const bool open = area.x1 <= area.x2 && area.y1 <= area.y2;
    for (int page = 0; page < GraphicsVram::kPages; ++page) {
      for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
        const GraphicsVram::Plane& now = vram.plane(page, k);
        GraphicsVram::Plane& was = saved_[index(page, k)];
        const int first_row = open && page == area.page ? area.y1 : GraphicsVram::kHeight;
        const int last_row = open && page == area.page ? area.y2 : GraphicsVram::kHeight - 1;
        if (const int at = firstChange(now, was, 0, first_row * 80); at >= 0)
          return where(page, k, at);
        if (const int at = firstChange(now, was, (last_row + 1) * 80, GraphicsVram::kPlaneBytes);
            at >= 0)
          return where(page, k, at);
        for (int y = first_row; y <= last_row; ++y) {
          if (const int at = openRowChange(now, was, y, area); at >= 0)
            return where(page, k, at);
          std::copy_n(now.begin() + y * 80, 80, was.begin() + y * 80);
        }
      }
    }
    return {};
  }

 private:
  static std::size_t index(int page, int k) { return static_cast<std::size_t>(page * 4 + k); }

  static int firstChange(const GraphicsVram::Plane& now, const GraphicsVram::Plane& was, int from,
                         int to) {
    if (from >= to || std::equal(now.begin() + from, now.begin() + to, was.begin() + from))
      return -1;
    return static_cast<int>(
        std::mismatch(now.begin() + from, now.begin() + to, was.begin() + from).first -
        now.begin());
  }

  // Row y of the open area: the bytes left and right of x1..x2 whole, the edge bytes masked.
  static int openRowChange(const GraphicsVram::Plane& now, const GraphicsVram::Plane& was, int y,
                           const OpenArea& area) {
    const int row = y * 80;
    const int left = area.x1 / 8;
    const int right = area.x2 / 8;
    if (const int at = firstChange(now, was, row, row + left); at >= 0)
      return at;
    if (const int at = firstChange(now, was, row + right + 1, row + 80); at >= 0)
      return at;
    for (const int b : {left, right}) {  // the bytes between are wholly open
      const int from = std::max(area.x1, b * 8) - b * 8;
      const int to = std::min(area.x2, b * 8 + 7) - b * 8;
      const auto open_bits = static_cast<uint8_t>((0xFF >> from) & (0xFF << (7 - to)));
      const auto at = static_cast<std::size_t>(row + b);
      if (((now[at] ^ was[at]) & ~open_bits & 0xFF) != 0)
        return row + b;
    }
    return -1;
  }

  static std::string where(int page, int k, int offset) {
    std::ostringstream text;
    text << "page " << page << " plane " << k << " byte " << offset << " (row " << offset / 80
         << ", x " << offset % 80 * 8 << ")";
    return text.str();
  }

  std::array<GraphicsVram::Plane, 8> saved_{};
};

// The palette registers, which lie after the planes, hold the driver's live palette.
bool paletteIsTheLiveOne(const GraphicsDriver& driver, const GraphicsVram& vram) {
  for (std::size_t i = 0; i < 16; ++i) {
    const uint16_t v = driver.livePalette()[i];
    const platform::PaletteEntry want{static_cast<uint8_t>((v >> 8) & 0x0F),
                                      static_cast<uint8_t>((v >> 4) & 0x0F),
                                      static_cast<uint8_t>(v & 0x0F)};
    if (vram.palette()[i] != want)
      return false;
  }
  return true;
}

// A copy of the whole of machine memory.
std::vector<uint8_t> memoryOf(const platform::Machine& machine) {
  const auto bytes = machine.memory().span(platform::FarPointer{0, 0}, platform::Memory::kSize);
  return {bytes.begin(), bytes.end()};
}

// The BIOS bytes the driver keeps up to date: 054Ch, 054Dh and the pattern word at 054Eh.
bool isDriverBiosByte(std::size_t address) {
  return address >= platform::bios_area::kGraphicsCapability &&
         address <= platform::bios_area::kPatternWord + 1;
}

// Empty when memory is as it was outside the driver's BIOS bytes and the open range; else the
// first changed address.
std::string memoryChange(const std::vector<uint8_t>& before, const platform::Machine& machine,
                         uint32_t open_from, uint32_t open_bytes) {
  const std::vector<uint8_t> after = memoryOf(machine);
  for (std::size_t a = 0; a < after.size(); ++a) {
    const bool open = isDriverBiosByte(a) || (a >= open_from && a < open_from + open_bytes);
    if (!open && after[a] != before[a]) {
      std::ostringstream text;
      text << "memory byte " << std::hex << a << "h";
      return text.str();
    }
  }
  return {};
}

// Drawing codes more often than the ones that reset the view port.
constexpr uint16_t kCodes[] = {GD_LINE,  GD_LINE,  GD_LINE, GD_LINE,    GD_VIEW,   GD_VIEW,
                               GD_KANJI, GD_KANJI, GD_CLS,  GD_PALETTE, GD_SCREEN, GD_INIT};

TEST(GraphicsDriverFuzz, AnyBlockAndCodeStaysInsideThePlanesAndLeavesTheBlockAlone) {
  testing::DriverFixture f;
  PlaneGuard guard(f.vram());
  const std::vector<uint8_t> memory = memoryOf(f.machine);
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> near(-1000, 1700);
  for (int i = 0; i < 30000; ++i) {
    GraphicsParamBlock block;
    for (auto& b : block.bytes())
      b = static_cast<uint8_t>(byte(random));
    // Mostly listed codes, with figure kinds and fill kinds that mean something.
    const int pick = byte(random);
    const uint16_t code =
        pick < 224 ? kCodes[pick % 12] : static_cast<uint16_t>(byte(random) << 8 | pick);
    if ((code == GD_LINE || code == GD_VIEW || code == GD_KANJI) && (pick & 8) != 0) {
      for (const std::size_t at : {0u, 2u, 4u, 6u}) {
        block.setWord(at, static_cast<uint16_t>(near(random)));  // corners near the screen
      }
    }
    if (code == GD_LINE) {
      if ((pick & 1) != 0) {
        block.setByte(9, static_cast<uint8_t>(pick % 3));
        block.setByte(10, static_cast<uint8_t>((pick >> 2) % 3));
      }
      if ((pick & 2) != 0)
        block.setWord(6, block.word(2));  // a row
      if ((pick & 4) != 0)
        block.setWord(4, block.word(0));  // a column
    }
    if (code == GD_KANJI && (pick & 1) != 0)
      block.setByte(6, static_cast<uint8_t>(byte(random) % 5));  // a mode that draws
    const GraphicsParamBlock before = block;
    const OpenArea area = viewArea(f.driver, f.vram());
    f.call(code, block);
    ASSERT_EQ(block, before) << "call " << i << " code " << code;
    ASSERT_EQ(guard.changesOutside(f.vram(), area), "") << "call " << i << " code " << code;
    ASSERT_TRUE(paletteIsTheLiveOne(f.driver, f.vram())) << "call " << i << " code " << code;
  }
  EXPECT_EQ(memoryChange(memory, f.machine, 0, 0), "");
}

TEST(GraphicsCallLayerFuzz, AnyArgumentsStayInsideThePlanes) {
  testing::DriverFixture f;
  GraphicsCallLayer layer{f.machine, f.driver};
  std::mt19937 random(19890401);
  // Mostly near the screen, sometimes anywhere in 32 bits.
  std::uniform_int_distribution<int32_t> near(-1000, 1700);
  std::uniform_int_distribution<int32_t> any(INT32_MIN, INT32_MAX);
  auto arg = [&] { return (random() & 3) == 0 ? any(random) : near(random); };
  std::vector<uint8_t> colours(700);
  for (auto& c : colours)
    c = static_cast<uint8_t>(random());
  PlaneGuard guard(f.vram());
  const std::vector<uint8_t> memory = memoryOf(f.machine);
  for (int i = 0; i < 4000; ++i) {
    const uint8_t text[2] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    OpenArea area = viewArea(f.driver, f.vram());
    const auto routine = random() % 15;
    switch (routine) {
      case 0:
        layer.grScreen(arg(), arg());
        break;
      case 1:
        layer.grView(arg(), arg(), arg(), arg());
        break;
      case 2:
        layer.grPalette(arg(), arg(), arg(), arg());
        break;
      case 3: {
        const int32_t mode = arg();
        if ((mode & 0xFF) == 3)
          area = {f.vram().accessPage(), 0, 0, GraphicsVram::kWidth - 1, GraphicsVram::kHeight - 1};
        layer.grCls(mode);
        break;
      }
      case 4:
        layer.grClearGraphics();
        break;
      case 5:
        layer.grColor(arg());
        break;
      case 6:
        layer.grLineStyle(arg());
        break;
      case 7:
        layer.grMove(arg(), arg());
        break;
      case 8:
        layer.grLineTo(arg(), arg());
        break;
      case 9:
        layer.grBox(arg(), arg(), arg(), arg());
        break;
      case 10:
        layer.grBoxFill(arg(), arg(), arg(), arg());
        break;
      case 11:
        layer.grBoxHatch(arg(), arg(), arg(), arg(), arg(), static_cast<int32_t>(random() % 18),
                         arg(), arg(), arg(), arg());
        break;
      case 12:
        layer.grKanji(arg(), arg(), text, arg(), static_cast<int32_t>(random() % 6));
        break;
      case 13: {
        // Written straight into the planes: one row from x on, whatever the view port.
        const int32_t x = arg();
        const int32_t y = arg();
        const int32_t count = arg();
        const int start = static_cast<int16_t>(static_cast<uint16_t>(x));
        const int row = static_cast<int16_t>(static_cast<uint16_t>(399 - (y & 0xFFFF)));
        const int64_t pixels = std::min<int64_t>(count, static_cast<int64_t>(colours.size()));
        area = {f.vram().accessPage(), start, row,
                static_cast<int>(std::clamp<int64_t>(start + pixels - 1, -1, 70000)),
                pixels > 0 ? row : row - 1};
        layer.grPixelRow(x, y, colours, count);
        break;
      }
      default: {
        int32_t x = 0;
        int32_t y = 0;
        layer.grWhere(x, y);
        ASSERT_GE(x, 0);
        ASSERT_LE(x, 0xFFFF);
        ASSERT_GE(y, 0);
        ASSERT_LE(y, 0xFFFF);
      }
    }
    ASSERT_EQ(guard.changesOutside(f.vram(), area), "") << "call " << i << " routine " << routine;
    ASSERT_TRUE(paletteIsTheLiveOne(f.driver, f.vram())) << "call " << i << " routine " << routine;
  }
  // The hatch tile buffer is the layer's to write.
  EXPECT_EQ(memoryChange(memory, f.machine, layer.tileAddress().linear(), 32), "");
}

}  // namespace
}  // namespace yomitas::graphics
