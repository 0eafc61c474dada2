// The start-up screen end to end: the real System on a fresh machine with the bundled samples as
// A:, driven by the headless runner, checked on the dumps that a SNAP writes (colour indices,
// text cells, attributes, text and palette) and, for the page not on display, on the machine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/command_line/options.h"
#include "host/headless/headless_runner.h"
#include "host/headless/key_script.h"
#include "host/screen/dumps.h"
#include "platform/machine.h"
#include "support/read_file.h"
#include "ui/graph_text_reference.h"
#include "viewer/system.h"

namespace yomitas {
namespace {

namespace fs = std::filesystem;

using yomitas::testing::readFile;

// Starts the viewer once per test on a fresh machine and checks the first screen it shows. The
// constructor does the work: it runs the real System under a headless runner whose script holds
// one SNAP, lets the power-off exception end the run, then loads the three files the SNAP wrote.
// The tests only read that result, through helpers that turn the program's coordinates into
// offsets in the dumps. Drawing on the page that is not displayed is read from the machine itself,
// which therefore outlives the System.
class StartupScreen : public ::testing::Test {
 protected:
  StartupScreen() {
    // The six X's are overwritten in place by mkdtemp, so the path has to be a mutable string and
    // not a temporary.
    std::string pattern = (fs::temp_directory_path() / "yomitas-e2e-XXXXXX").string();
    out_ = mkdtemp(pattern.data());
    platform::MachineSettings settings;
    settings.drives = {platform::DriveMapping{'A', host::bundledSampleDirectory("")}};
    machine_ = std::make_unique<platform::Machine>(settings, clock_);
    host::DumpWriter writer(out_);
    host::HeadlessRunner runner(
        host::parseKeyScript("SNAP start\n"), clock_,
        [&writer](const platform::Machine& machine, const std::string& name) {
          writer.write(machine, name);
        });
    machine_->setHost(&runner);
    {
      viewer::System system(*machine_);
      EXPECT_THROW(system.run(), platform::PowerOff);
    }
    // The runner is local to this constructor while machine_ lives on, so the host pointer is
    // cleared before it would dangle.
    machine_->setHost(nullptr);

    const std::string pgm = readFile(out_ / "start.idx.pgm");
    const std::string header = "P5\n640 400\n15\n";
    EXPECT_EQ(pgm.substr(0, header.size()), header);
    // The header's maximum of 15 means one byte per pixel, so what follows it is the plain index
    // array, top row first.
    indices_.assign(pgm.begin() + static_cast<std::ptrdiff_t>(header.size()), pgm.end());
    EXPECT_EQ(indices_.size(), 640u * 400u);
    json_ = nlohmann::json::parse(readFile(out_ / "start.json"));
    const std::string text = readFile(out_ / "start.txt");
    // Only lines closed by a newline are kept; a tail without one would be dropped.
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      text_rows_.push_back(text.substr(at, end - at));
    }
  }
  ~StartupScreen() override { fs::remove_all(out_); }

  // The displayed page's colour index at (x, y), y upwards as the program counts.
  int shown(int x, int y) const {
    // The dump starts with the top row, so y is flipped: (140, 70) is row 329, offset 329 * 640 +
    // 140 = 210700. The at() throws if the dump came out short.
    return static_cast<uint8_t>(indices_.at(static_cast<std::size_t>((399 - y) * 640 + x)));
  }
  int hidden(int x, int y) const { return machine_->graphicsVram().pixel(1, x, 399 - y); }
  // Row and column counted from 1.
  std::string cell(int row, int column) const {
    // Each cell is four hex digits in one string per row, so column 63 starts at offset 248.
    return json_["cells"][row - 1].get<std::string>().substr((column - 1) * 4, 4);
  }
  std::string attribute(int row, int column) const {
    // Attributes take two hex digits per cell.
    return json_["attributes"][row - 1].get<std::string>().substr((column - 1) * 2, 2);
  }

  fs::path out_;
  // Declared before machine_, so it is destroyed after the machine that was built on it.
  platform::VirtualClock clock_;
  std::unique_ptr<platform::Machine> machine_;
  std::string indices_;
  nlohmann::json json_;
  std::vector<std::string> text_rows_;
};

TEST_F(StartupScreen, FrameIsADottedWhiteOutlineAroundAnEmptyPicture) {
  struct Edge {
    std::string name;
    int x1, y1, x2, y2;
  };
  const Edge edges[] = {{"bottom", 140, 70, 397, 70},
                        {"top", 140, 327, 397, 327},
                        {"left", 140, 70, 140, 327},
                        {"right", 397, 70, 397, 327}};
  for (const Edge& e : edges) {
    const int dx = e.x2 > e.x1 ? 1 : 0;
    const int dy = e.y2 > e.y1 ? 1 : 0;
    // One of the two differences is zero, so this is the edge's run: 257 steps, 258 pixels.
    const int length = (e.x2 - e.x1) + (e.y2 - e.y1);
    int white = 0;
    for (int k = 0; k <= length; ++k) {
      const int here = shown(e.x1 + k * dx, e.y1 + k * dy);
      ASSERT_TRUE(here == 0 || here == 15) << e.name << " " << k;
      white += here == 15;
      // Every other pixel away from the corners, where two edges' patterns meet.
      if (k >= 1 && k + 1 < length) {
        ASSERT_NE(here, shown(e.x1 + (k + 1) * dx, e.y1 + (k + 1) * dy)) << e.name << " " << k;
      }
    }
    // The 256 pixels between the corners must alternate, which gives 128 white ones, exactly 257 /
    // 2; white corners can only add to that.
    EXPECT_GE(white, length / 2) << e.name;
  }
  for (int y = 71; y <= 326; ++y) {
    for (int x = 141; x <= 396; ++x) {
      ASSERT_EQ(shown(x, y), 0) << "x " << x << " y " << y;
    }
  }
}

TEST_F(StartupScreen, ColourBarRunsFromColourZeroAtY71ToFifteenAtY327) {
  for (int y = 71; y <= 327; ++y) {
    // Sixteen rows per colour: y 71 to 86 give 0 and 311 to 326 give 15. Row 327 would come out as
    // 16, hence its own case.
    const int want = y == 327 ? 15 : (y - 71) / 16;
    for (int x = 101; x <= 131; ++x) {
      ASSERT_EQ(shown(x, y), want) << "x " << x << " y " << y;
    }
    ASSERT_EQ(shown(100, y), 0) << y;
    ASSERT_EQ(shown(132, y), 0) << y;
  }
}

TEST_F(StartupScreen, ScaleReadsZeroAtTheBottom256AtTheTopAnd128AtY199) {
  for (int y = 71; y <= 326; ++y) {
    ASSERT_EQ(shown(97, y), 15) << y;
  }
  for (const int y : {71, 199, 326}) {
    EXPECT_EQ(shown(95, y), 15) << y;
    EXPECT_EQ(shown(96, y), 15) << y;
    EXPECT_EQ(shown(94, y), 0) << y;
  }
  // The rows next to 199 must be blank at x 95, so the middle tick is one pixel high.
  EXPECT_EQ(shown(95, 198), 0);
  EXPECT_EQ(shown(95, 200), 0);
  for (const auto& [y, text] : {std::pair{71, "    0"}, {326, "  256"}, {199, "  128"}}) {
    const auto block = ui::testing::graphTextBlock(text);
    for (int row = 0; row < 8; ++row) {
      for (int x = 0; x < block.width; ++x) {
        // Row 0 of the reference block is its lowest, as y counts upwards: the label for 199
        // covers y 196 to 203.
        ASSERT_EQ(shown(52 + x, y - 3 + row), block.at(x, row)) << text << " x " << x;
      }
    }
  }
}

TEST_F(StartupScreen, BothPagesCarryStripedBandsAndTheBlackTitleBoxes) {
  auto in_title_box = [](int x, int y) {
    return y >= 381 && y <= 398 && ((x >= 8 && x <= 111) || (x >= 496 && x <= 628));
  };
  // Samples both edges and some inner rows of the two bands, including 380 and 399, which lie just
  // outside the title boxes.
  for (const int y : {20, 30, 38, 380, 381, 390, 398, 399}) {
    for (int x = 0; x < 640; ++x) {
      const int want = in_title_box(x, y) ? 0 : (x <= 638 && x % 2 == 0 ? 15 : 0);
      ASSERT_EQ(shown(x, y), want) << "page 1 x " << x << " y " << y;
      ASSERT_EQ(hidden(x, y), want) << "page 2 x " << x << " y " << y;
    }
  }
  // The rows directly below and above the lower band, which must stay black.
  for (const int y : {19, 39}) {
    for (int x = 0; x < 640; ++x) {
      ASSERT_EQ(shown(x, y), 0) << "x " << x << " y " << y;
    }
  }
  // Page 0 on display confirms that shown() and hidden(), which reads page 1, look at different
  // pages.
  EXPECT_EQ(json_["display"]["page"], 0);
  EXPECT_EQ(json_["display"]["on"], true);
}

TEST_F(StartupScreen, TitleBoxesAreReverseWhiteWithABlankAndTheProgramName) {
  for (int column = 2; column <= 15; ++column) {
    EXPECT_EQ(cell(1, column), "0020") << column;
    EXPECT_EQ(attribute(1, column), "E5") << column;
  }
  // " ヨミタス": a blank, then ヨ (JIS 2568h) and ミ (255Fh) over two cells each.
  const std::string want[] = {"0020", "6805", "E805", "5F05", "DF05"};
  // A two-cell character's word is the second JIS byte, then the first less 20h; the right half
  // adds 80h. So 2568h gives 6805, then E805.
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(cell(1, 63 + k), want[k]) << k;
  }
  for (int column = 63; column <= 79; ++column) {
    EXPECT_EQ(attribute(1, column), "E5") << column;
  }
  // The cells beside the boxes have the same attribute without the reverse bit, 04h, so the boxes
  // end exactly there.
  EXPECT_EQ(attribute(1, 1), "E1");
  EXPECT_EQ(attribute(1, 16), "E1");
  EXPECT_EQ(attribute(1, 80), "E1");
  ASSERT_GE(text_rows_.size(), 1u);
  EXPECT_NE(text_rows_[0].find(" ヨミタス"), std::string::npos) << text_rows_[0];
}

TEST_F(StartupScreen, TitleLinesStandAtRowsFiveSixAndEighteen) {
  ASSERT_EQ(text_rows_.size(), 20u);
  const std::string prefix(21, ' ');
  // Lengths are in UTF-8 bytes: 21 blanks, then 11 full-width characters of three bytes each.
  EXPECT_EQ(text_rows_[4].substr(0, 21 + 33), prefix + "【ヨミタスプログラム】") << text_rows_[4];
  EXPECT_EQ(text_rows_[5].substr(0, 22 + 36), prefix + " 医用カウント画像ビューア")
      << text_rows_[5];
  EXPECT_EQ(text_rows_[17].substr(0, 22 + 36), prefix + " ＰＣ－９８シリーズ対応版")
      << text_rows_[17];
  for (const int row : {5, 6, 18}) {
    EXPECT_EQ(attribute(row, 22), "E1") << row;
    EXPECT_EQ(attribute(row, 47), "E1") << row;
  }
  EXPECT_EQ(cell(5, 22), "5A01");
}

TEST_F(StartupScreen, PaletteIsTheGreyScaleAndTheTextScreenHasTwentyLines) {
  for (int entry = 0; entry < 16; ++entry) {
    EXPECT_EQ(json_["palette"][entry], nlohmann::json::array({entry, entry, entry})) << entry;
  }
  EXPECT_EQ(json_["lines"], 20);
  EXPECT_EQ(json_["functionKeyLine"], false);
  EXPECT_EQ(json_["cursor"]["visible"], false);
}

}  // namespace
}  // namespace yomitas
