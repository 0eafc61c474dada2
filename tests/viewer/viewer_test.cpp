// The viewer's start-up through the composition root: the state it leaves, the data directory
// derived from the program's path, and the lookup table of the initial window.
#include "viewer/viewer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/machine.h"
#include "viewer/system.h"

namespace yomitas::viewer {
namespace {

std::string textOf(console::TextView text) {
  return {text.begin(), text.end()};
}

std::string padded(const std::string& text, std::size_t length) {
  return text + std::string(length - text.size(), ' ');
}

struct StartedSystem {
  explicit StartedSystem(const std::string& program_path)
      : machine(platform::MachineSettings{}, clock), system(machine, {program_path}) {
    // Without a host the machine switches itself off at the first idle, after the start-up.
    EXPECT_THROW(system.run(), platform::PowerOff);
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  System system;
};

TEST(Viewer, DataDirectoryIsEchodataBelowTheProgramsDirectory) {
  const std::string deep = "A:\\" + std::string(40, 'D');
  struct Case {
    std::string name;
    std::string program_path;
    std::string want_base;
    int32_t want_length;
    std::string want_data_dir;
  };
  const Case cases[] = {
      {"the default program path", "A:\\YOMITAS.EXE", "A:", 2, "A:\\ECHODATA\\"},
      {"a program in a directory", "A:\\TOOLS\\VIEW.EXE", "A:\\TOOLS", 8, "A:\\TOOLS\\ECHODATA\\"},
      {"a long directory is cut to 50 bytes", deep + "\\VIEW.EXE", deep, 43,
       (deep + "\\ECHODATA\\").substr(0, 50)},
  };
  for (const Case& c : cases) {
    const auto started = std::make_unique<StartedSystem>(c.program_path);
    const ViewerState& state = started->system.viewer().state();
    EXPECT_EQ(textOf(state.pathBuf.view()), padded(c.want_base, 50)) << c.name;
    EXPECT_EQ(state.baseLen, c.want_length) << c.name;
    EXPECT_EQ(textOf(state.dataDir.view()), padded(c.want_data_dir, 50)) << c.name;
  }
}

TEST(Viewer, StartUpLeavesTheFirstPhaseState) {
  const auto started = std::make_unique<StartedSystem>("A:\\YOMITAS.EXE");
  const Viewer& viewer = started->system.viewer();
  const ViewerState& state = viewer.state();
  EXPECT_EQ((std::array{state.x0, state.y0, state.x1, state.y1}), (std::array{141, 71, 396, 326}));
  EXPECT_EQ((std::array{state.level, state.width, state.colourCount}), (std::array{128, 256, 16}));
  EXPECT_EQ((std::array{state.maxCount, state.imageLoaded, state.dialogStatus, state.menuSel}),
            (std::array{0, 0, 0, 1}));
  EXPECT_EQ(textOf(state.menuItems[0].view()),
            padded("\x20\x89\xe6\x91\x9c\xcc\xa7\xb2\xd9\x91\x49\x91\xf0", 18));  // " 画像ﾌｧｲﾙ選択"
  EXPECT_EQ(textOf(state.menuItems[3].view()),
            padded("\x20\xcc\xdf\xdb\xb8\xde\xd7\xd1\x8f\x49\x97\xb9", 18));  // " ﾌﾟﾛｸﾞﾗﾑ終了"
  EXPECT_EQ(viewer.colourScales().counter(), 1);
  // The initial window cuts the byte range into 16 bands of 16 values.
  for (const auto& [entry, colour] : {std::pair{0, 0}, {15, 0}, {16, 1}, {128, 8}, {255, 15}}) {
    EXPECT_EQ(viewer.lut()[static_cast<std::size_t>(entry)], colour) << entry;
  }
  EXPECT_EQ(started->system.plot().plotState().layoutMode, 1);
  EXPECT_EQ(started->system.plot().textLayout().panelColour, 4);
}

// The dotted frame is drawn from its corner (140, 70), device row 329, with the sides in the
// driver's order; each side starts on a dot, so three corners are lit and the opposite corner,
// the 258th pixel of both sides that meet there, stays dark.
TEST(Viewer, StartUpFrameIsDottedFromItsFirstCornerAndTheOppositeCornerStaysDark) {
  const auto started = std::make_unique<StartedSystem>("A:\\YOMITAS.EXE");
  const auto& vram = started->machine.graphicsVram();
  // 260 pixels from (x, y) in steps of (dx, dy): 'o' colour 15, '.' colour 0.
  const auto dots = [&vram](int x, int y, int dx, int dy) {
    std::string text;
    for (int i = 0; i < 260; ++i, x += dx, y += dy)
      text += vram.pixel(0, x, y) == 15 ? 'o' : vram.pixel(0, x, y) == 0 ? '.' : '?';
    return text;
  };
  std::string dotted;  // 258 pixels from the side's first, on a dot
  for (int i = 0; i < 129; ++i)
    dotted += "o.";
  // A side's 258th pixel is dark, unless the side that starts there lights it.
  const std::string ends_lit = dotted.substr(0, 257) + "o";
  const std::string reversed(dotted.rbegin(), dotted.rend());
  EXPECT_EQ(dots(139, 329, 1, 0), "." + ends_lit + ".") << "bottom, from the left";
  EXPECT_EQ(dots(139, 72, 1, 0), "." + dotted + ".") << "top, from the left";
  EXPECT_EQ(dots(140, 71, 0, 1), "." + std::string(ends_lit.rbegin(), ends_lit.rend()) + ".")
      << "left, from the bottom";
  EXPECT_EQ(dots(397, 71, 0, 1), "." + reversed + ".") << "right, from the bottom";
}

}  // namespace
}  // namespace yomitas::viewer
