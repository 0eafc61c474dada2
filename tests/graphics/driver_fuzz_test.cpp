// Random blocks and random arguments: whatever 30 bytes and function code the driver is given,
// and whatever 32-bit arguments the call layer is given, nothing is written outside the planes
// and machine memory, no arithmetic overflows (the sanitizer build runs these), and the caller's
// block comes back unchanged.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "graphics/call_layer.h"
#include "graphics_test_support.h"

namespace yomitas::graphics {
namespace {

// Drawing codes more often than the ones that reset the view port.
constexpr uint16_t kCodes[] = {GD_LINE,  GD_LINE,  GD_LINE, GD_LINE,    GD_VIEW,   GD_VIEW,
                               GD_KANJI, GD_KANJI, GD_CLS,  GD_PALETTE, GD_SCREEN, GD_INIT};

TEST(GraphicsDriverFuzz, AnyBlockAndCodeStaysInsideThePlanesAndLeavesTheBlockAlone) {
  testing::DriverFixture f;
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
    const GraphicsParamBlock before = block;
    f.call(code, block);
    ASSERT_EQ(block, before) << "call " << i << " code " << code;
  }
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
  for (int i = 0; i < 4000; ++i) {
    const uint8_t text[2] = {static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
    switch (random() % 15) {
      case 0:
        layer.grScreen(arg(), arg());
        break;
      case 1:
        layer.grView(arg(), arg(), arg(), arg());
        break;
      case 2:
        layer.grPalette(arg(), arg(), arg(), arg());
        break;
      case 3:
        layer.grCls(arg());
        break;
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
      case 13:
        layer.grPixelRow(arg(), arg(), colours, arg());
        break;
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
  }
}

}  // namespace
}  // namespace yomitas::graphics
