// The colour scales as the palette shows them: the grey scale, the order in which the next
// scale is chosen, and entries of each scale.
#include "viewer/colour_scales.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "plot/screen_rig.h"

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

TEST(ColourScales, NextColourScaleStepsTwoToFiveAndBackToGrey) {
  struct Entry {
    int entry;
    std::array<int, 3> rgb;
  };
  struct Step {
    std::string name;
    int32_t counter;
    std::vector<Entry> entries;
  };
  const Step steps[] = {
      {"scale 2: blues, greens, then reds darkening",
       2,
       {{1, {0, 0, 7}}, {4, {0, 0, 15}}, {9, {2, 15, 0}}, {11, {15, 0, 0}}, {14, {7, 0, 0}}}},
      {"scale 3: through red and yellow", 3, {{5, {12, 1, 0}}, {12, {15, 13, 6}}}},
      {"scale 4: through green and yellow", 4, {{6, {1, 8, 0}}, {13, {13, 15, 6}}}},
      {"scale 5: through blue and cyan", 5, {{4, {0, 1, 12}}, {10, {2, 11, 15}}}},
      {"back to grey", 1, {{7, {7, 7, 7}}, {12, {12, 12, 12}}}},
  };
  auto rig = std::make_unique<ScalesRig>();
  rig->scales.SetGreyScale();
  for (const Step& step : steps) {
    rig->scales.NextColourScale();
    EXPECT_EQ(rig->scales.counter(), step.counter) << step.name;
    EXPECT_EQ(rig->rgb(0), (std::array{0, 0, 0})) << step.name;
    EXPECT_EQ(rig->rgb(15), (std::array{15, 15, 15})) << step.name;
    for (const Entry& e : step.entries) {
      EXPECT_EQ(rig->rgb(e.entry), e.rgb) << step.name << " entry " << e.entry;
    }
  }
}

}  // namespace
}  // namespace yomitas::viewer
