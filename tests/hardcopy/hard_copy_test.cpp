// The COPY-key hard copy, end to end: the printer stream of a known screen, decoded by the host's
// virtual printer, gives back exactly the screen's dots; graphics come from the page mapped for
// access and not at all while the display is off; the stream is the strips and bands of each
// text line, then the page eject and the printer set up again; keys pressed meanwhile are
// flushed around the closing beep; a two-cell character in the last column shifts nothing.
#include "hardcopy/hard_copy.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hardcopy/copy_rig.h"

namespace yomitas::hardcopy {
namespace {

using testing::CopyRig;
using testing::ExpectedPaper;

// " 画像ﾌｧｲﾙ選択 ": kanji and half-width katakana, as the menu shows them.
constexpr std::string_view kMenuItem = " \x89\xE6\x91\x9C\xCC\xA7\xB2\xD9\x91\x49\x91\xF0 ";
constexpr std::string_view kKanji = "\x8A\xBF\x8E\x9A";  // 漢字
constexpr uint16_t kJisKan = 0x3441;                     // 漢

// A screen of text in both kinds of cell, plain and reverse, in the first, a middle and the
// last text line and in the last columns.
void printKnownText(CopyRig& rig, ExpectedPaper& paper, int lines) {
  rig.print(paper, 1, 1, "ABC xyz 0123", false);
  rig.print(paper, 2, 63, kMenuItem, true);
  rig.print(paper, 7, 10, kKanji, false);
  rig.print(paper, 7, 20, kKanji, true);
  rig.print(paper, 12, 77, "END", true);
  rig.print(paper, lines, 1, "\x1Cq|~", true);
  rig.print(paper, lines, 75, kKanji, false);
}

TEST(HardCopy, ThePrintedPageHoldsExactlyTheScreensDots) {
  for (const int lines : {20, 25}) {
    auto rig = std::make_unique<CopyRig>(lines);
    ExpectedPaper paper(lines);
    rig->paintGraphics(0, 7);
    paper.addGraphics(rig->machine.graphicsVram(), 0);
    printKnownText(*rig, paper, lines);

    rig->hard_copy.hardCopy();

    ASSERT_EQ(rig->pages.size(), 1u) << lines << " lines";
    const auto mismatches = testing::compare(rig->page(), paper);
    EXPECT_EQ(mismatches.count, 0) << lines << " lines, first at" << mismatches.first;
    EXPECT_EQ(rig->printer.skippedBytes(), 0u) << lines << " lines";
  }
}

TEST(HardCopy, GraphicsComeFromTheAccessPageAndNotAtAllWhileTheDisplayIsOff) {
  struct Case {
    std::string name;
    int32_t page;       // as grScreen takes it, 1 or 2
    int32_t display;    // 0 off, 1 page 1 shown, 2 page 2 shown
    int graphics_page;  // whose dots print, -1 none
  };
  const std::array cases = {
      Case{"page 1 shown and mapped", 1, 1, 0},     Case{"page 2 mapped, page 1 shown", 2, 1, 1},
      Case{"page 1 mapped, page 2 shown", 1, 2, 0}, Case{"display off", 1, 0, -1},
      Case{"display off, page 2 mapped", 2, 0, -1},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<CopyRig>(20);
    ExpectedPaper paper(20);
    rig->paintGraphics(0, 3);
    rig->paintGraphics(1, 11);
    rig->graphics.grScreen(c.page, c.display);
    if (c.graphics_page >= 0) {
      paper.addGraphics(rig->machine.graphicsVram(), c.graphics_page);
    }
    printKnownText(*rig, paper, 20);

    rig->hard_copy.hardCopy();

    ASSERT_EQ(rig->pages.size(), 1u) << c.name;
    const auto mismatches = testing::compare(rig->page(), paper);
    EXPECT_EQ(mismatches.count, 0) << c.name << ", first at" << mismatches.first;
  }
}

// The printer bytes, as the 8-dot printer's commands spell them.
std::vector<uint8_t> bytesOf(std::string_view text) {
  return {text.begin(), text.end()};
}
const std::vector<uint8_t> kPrinterSetUp = bytesOf("\x1B\x63\x31\x1C\x42");
const std::vector<uint8_t> kBandStart =
    bytesOf("\x1B\x44\x1B\x54\x31\x36\r\x1B\x53\x30\x36\x34\x30");
const std::vector<uint8_t> kStripStart =
    bytesOf("\x1B\x54\x30\x34\x1B\x44\r\x1B\x53\x30\x36\x34\x30");
const std::vector<uint8_t> kLineEnd = bytesOf("\r\n");
const std::vector<uint8_t> kPageEject = {0x0D, 0x0A, 0x0C, 0x00};

// Checks that `stream` holds `expected` at `at` and moves past it.
void expectAt(const std::vector<uint8_t>& stream, std::size_t& at,
              const std::vector<uint8_t>& expected, const std::string& what) {
  ASSERT_LE(at + expected.size(), stream.size()) << what;
  EXPECT_EQ(
      std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(at),
                           stream.begin() + static_cast<std::ptrdiff_t>(at + expected.size())),
      expected)
      << what << " at byte " << at;
  at += expected.size();
}

TEST(HardCopy, EachTextLineIsStripBandBandStripIn20LinesAndTwoBandsIn25) {
  struct Case {
    int lines;
    std::size_t bytes;
    std::vector<bool> is_band;  // the printer lines of one text line, in order
  };
  const std::array cases = {
      Case{20, 52'414, {false, true, true, false}},
      Case{25, 32'764, {true, true}},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<CopyRig>(c.lines);
    rig->paintGraphics(0, 5);
    rig->hard_copy.hardCopy();

    std::vector<uint8_t> stream;
    for (const auto& byte : rig->printed) {
      stream.push_back(byte.value);
    }
    EXPECT_EQ(stream.size(), c.bytes) << c.lines << " lines";
    std::size_t at = 0;
    expectAt(stream, at, kPrinterSetUp, "set-up before the copy");
    for (int line = 1; line <= c.lines; ++line) {
      for (const bool band : c.is_band) {
        const std::string what = "line " + std::to_string(line) + (band ? " band" : " strip");
        expectAt(stream, at, band ? kBandStart : kStripStart, what);
        at += kPrinterColumns;
        expectAt(stream, at, kLineEnd, what);
      }
    }
    expectAt(stream, at, kPageEject, "page eject");
    expectAt(stream, at, kPrinterSetUp, "set-up after the copy");
    EXPECT_EQ(at, stream.size()) << c.lines << " lines";
    // The printer interface is initialised before every printer line and by both set-ups.
    EXPECT_EQ(rig->machine.printer().initialisations(), c.lines * c.is_band.size() + 2)
        << c.lines << " lines";
  }
}

TEST(HardCopy, KeysPressedDuringTheCopyAreFlushedBeforeTheBeepAndAfterThePageEject) {
  auto rig = std::make_unique<CopyRig>(20);
  const int64_t start_ms = rig->clock.nowMs();
  // A key typed while the picture prints, and one while the page is ejected after the beep.
  bool typed_during_copy = false;
  bool typed_during_eject = false;
  rig->on_byte = [&](uint8_t) {
    auto& keyboard = rig->machine.keyboard();
    if (!typed_during_copy) {
      typed_during_copy = keyboard.stuff({0x1E, 'a'});
    } else if (!typed_during_eject && rig->clock.nowMs() > start_ms) {
      typed_during_eject = keyboard.stuff({0x1F, 's'});
    }
  };

  rig->hard_copy.hardCopy();

  ASSERT_TRUE(typed_during_copy);
  ASSERT_TRUE(typed_during_eject);
  EXPECT_FALSE(rig->machine.keyboard().waiting());
  const std::vector<platform::BeepRecord> beeps = {{start_ms, 500}};
  EXPECT_EQ(rig->machine.buzzer().beeps(), beeps);
  ASSERT_FALSE(rig->host.snapshots().empty());
  for (const auto& snapshot : rig->host.snapshots()) {
    EXPECT_TRUE(snapshot.buzzer_sounding);
    EXPECT_FALSE(snapshot.key_waiting) << "a key typed during the copy outlived it";
  }
  // The picture before the beep, the page eject and the set-up after it.
  const auto& printed = rig->printed;
  ASSERT_EQ(printed.size(), 52'414u);
  EXPECT_EQ(printed[52'404].at_ms, start_ms);
  EXPECT_EQ(printed[52'405].at_ms, start_ms + 500);
  EXPECT_EQ(printed.back().at_ms, start_ms + 500);
}

// The console never writes a two-cell character into the last column, but text memory may hold
// one there: its right half, beyond the 640th printer column, is dropped, and the next line is
// read from its own first cell.
TEST(HardCopy, ATwoCellCharacterInTheLastColumnLosesItsRightHalfAndShiftsNothing) {
  for (const bool reverse : {false, true}) {
    auto rig = std::make_unique<CopyRig>(20);
    ExpectedPaper paper(20);
    rig->paintGraphics(0, 9);
    paper.addGraphics(rig->machine.graphicsVram(), 0);
    auto& text = rig->machine.textVram();
    for (const int row : {1, 5}) {
      const int cell = (row - 1) * 80 + 79;
      text.setCharWord(cell, platform::jisToTextWord(kJisKan));
      text.setAttrWord(cell, reverse ? 0xE5 : 0xE1);
      paper.addKanji(rig->machine.characterGenerator(), row, 80, kJisKan, reverse);
    }
    rig->print(paper, 2, 1, "XYZ", false);
    rig->print(paper, 2, 70, kKanji, true);
    rig->print(paper, 6, 1, "W", true);
    rig->print(paper, 20, 1, "last", false);

    rig->hard_copy.hardCopy();

    ASSERT_EQ(rig->pages.size(), 1u);
    const auto mismatches = testing::compare(rig->page(), paper);
    EXPECT_EQ(mismatches.count, 0)
        << (reverse ? "reverse" : "plain") << ", first at" << mismatches.first;
  }
}

TEST(HardCopy, HcPixelReadsTheAccessPageBottomUp) {
  auto rig = std::make_unique<CopyRig>(20);
  rig->paintGraphics(0, 13);
  rig->paintGraphics(1, 17);
  const auto& vram = rig->machine.graphicsVram();
  struct Case {
    std::string name;
    int32_t page, display, x, y;
    int expected;  // colour index, or -2 for the pixel of page 2 at (x, 399 - y)
  };
  const int from_page = -2;
  const std::array cases = {
      Case{"bottom-left", 2, 1, 0, 0, from_page},
      Case{"top-right", 2, 1, 639, 399, from_page},
      Case{"inside", 2, 2, 321, 123, from_page},
      Case{"only the low 16 bits of x and y", 2, 1, 0x10000 + 5, 0x30000 + 7, from_page},
      Case{"left of the screen", 2, 1, -1, 10, 0},
      Case{"right of the screen", 2, 1, 640, 10, 0},
      Case{"above the screen", 2, 1, 10, 400, 0},
      Case{"display off", 2, 0, 321, 123, 0},
  };
  for (const Case& c : cases) {
    rig->graphics.grScreen(c.page, c.display);
    int32_t colour = -1;
    rig->hard_copy.hcPixel(c.x, c.y, colour);
    const int expected =
        c.expected == from_page ? vram.pixel(1, c.x & 0xFFFF, 399 - (c.y & 0xFFFF)) : c.expected;
    EXPECT_EQ(colour, expected) << c.name;
  }
  // Those pixels are not all 0, so reading page 1 or nothing would be seen.
  rig->graphics.grScreen(2, 1);
  int32_t sum = 0;
  for (int x = 0; x < 16; ++x) {
    int32_t colour = 0;
    rig->hard_copy.hcPixel(x, 200, colour);
    sum += colour;
  }
  EXPECT_NE(sum, 0);
}

TEST(HardCopy, HcSendStopsAtTheFirstNul) {
  auto rig = std::make_unique<CopyRig>(20);
  const std::array<uint8_t, 5> bytes = {0x1B, 0x41, 0x00, 0x42, 0x43};
  rig->hard_copy.hcSend(bytes);
  ASSERT_EQ(rig->printed.size(), 2u);
  EXPECT_EQ(rig->printed[0].value, 0x1B);
  EXPECT_EQ(rig->printed[1].value, 0x41);
}

}  // namespace
}  // namespace yomitas::hardcopy
