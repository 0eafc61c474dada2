// The colour scales as the palette shows them: the grey scale, the order in which the next
// scale is chosen, and every entry of each scale.
#include "viewer/colour_scales.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "support/screen_rig.h"

namespace yomitas::viewer {
namespace {

using plot::testing::ScreenRig;

struct ScalesRig : ScreenRig {
  ScalesRig() { plot.plInit(4, 1); }
  // Entry i of the palette as red, green, blue.
  std::array<int, 3> rgb(int entry) const {
    const auto& e = machine.graphicsVram().palette()[static_cast<std::size_t>(entry)];
    return {e.red, e.green, e.blue};
  }
  ColourScales scales{graphics};
};

TEST(ColourScales, GreyScaleGivesEveryEntryItsOwnLevel) {
  auto rig = std::make_unique<ScalesRig>();
  rig->scales.SetGreyScale();
  for (int entry = 0; entry < 16; ++entry) {
    EXPECT_EQ(rig->rgb(entry), (std::array{entry, entry, entry})) << entry;
  }
  EXPECT_EQ(rig->scales.counter(), 1);
}

// The whole palette as red, green and blue hex digits per entry, entry 0 first.
std::string paletteText(const ScalesRig& rig) {
  std::string text;
  for (int entry = 0; entry < 16; ++entry) {
    for (const int level : rig.rgb(entry))
      text += "0123456789ABCDEF"[level & 0x0F];
    text += entry < 15 ? " " : "";
  }
  return text;
}

TEST(ColourScales, NextColourScaleLoadsTwoToFiveAndBackToGreyInFull) {
  struct Step {
    std::string name;
    int32_t counter;
    std::string palette;  // red, green, blue of entries 0..15
  };
  const Step steps[] = {
      {"scale 2: blues, greens, then reds darkening", 2,
       "000 007 009 00C 00F 070 090 0A0 0C0 2F0 AF0 F00 C00 A00 700 FFF"},
      {"scale 3: through red and yellow", 3,
       "000 400 600 800 A00 C10 E20 F40 F60 F80 FA0 FC0 FD6 FE8 FFB FFF"},
      {"scale 4: through green and yellow", 4,
       "000 030 040 050 060 070 180 2A0 4C0 6D0 7E0 8F0 BF3 DF6 FFA FFF"},
      {"scale 5: through blue and cyan", 5,
       "000 006 008 00A 01C 02E 04F 06F 08F 0AF 2BF 3DF 5FF 9FF CFF FFF"},
      {"back to grey", 1, "000 111 222 333 444 555 666 777 888 999 AAA BBB CCC DDD EEE FFF"},
  };
  auto rig = std::make_unique<ScalesRig>();
  rig->scales.SetGreyScale();
  for (const Step& step : steps) {
    rig->scales.NextColourScale();
    EXPECT_EQ(rig->scales.counter(), step.counter) << step.name;
    EXPECT_EQ(paletteText(*rig), step.palette) << step.name;
  }
}

}  // namespace
}  // namespace yomitas::viewer
