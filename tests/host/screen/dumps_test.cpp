// The dumps' formats: the text screen in UTF-8 (one line per shown row, double-width characters
// once, the PC-98's own one-byte characters, U+FFFD for what has no glyph), the colour-index PGM
// of the display page, and the JSON record of the machine state.
#include "host/screen/dumps.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/screen/screen_png.h"
#include "platform/sjis.h"
#include "support/png_read.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

struct Screen {
  Screen() : machine(platform::MachineSettings{}, clock) {}
  void setCell(int row, int column, uint16_t word, uint8_t attribute = 0xE1) {
    machine.textVram().setCharWord(row * 80 + column, word);
    machine.textVram().setAttrWord(row * 80 + column, attribute);
  }
  platform::VirtualClock clock;
  platform::Machine machine;
};

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    out.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

TEST(TextDump, OneLinePerShownRowWithEachCharacterOnce) {
  Screen s;
  const uint16_t kanji = platform::jisToTextWord(platform::sjisToJis(0x8A, 0xBF));  // 漢
  const uint16_t kana = platform::jisToTextWord(platform::sjisToJis(0x82, 0xA0));   // あ
  const std::vector<uint16_t> row0 = {'A',
                                      0x5C,
                                      0x1C,
                                      0x1D,
                                      0x1E,
                                      0x1F,
                                      0xB1,
                                      kanji,
                                      static_cast<uint16_t>(kanji | platform::kRightHalfBit),
                                      static_cast<uint16_t>(kana | platform::kRightHalfBit),
                                      0x00};
  for (int c = 0; c < 80; ++c) {
    s.setCell(0, c, c < static_cast<int>(row0.size()) ? row0[static_cast<std::size_t>(c)] : 0x20);
  }
  s.setCell(1, 79, kana);  // a left half in the last column, its right half cut off
  for (const int line_count : {25, 20}) {
    s.machine.textVram().setLineCount(line_count);
    ShiftJisConverter converter;
    const auto rows = lines(screenText(s.machine, converter));
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(line_count));
    EXPECT_EQ(rows[0], "A¥→←↑↓ｱ漢\uFFFD\uFFFD" + std::string(69, ' ')) << line_count << " lines";
    EXPECT_EQ(rows[1], std::string(79, ' ') + "あ") << line_count << " lines";
  }
}

TEST(IndexDump, HoldsTheDisplayPageIndicesEvenWhileTheDisplayIsOff) {
  Screen s;
  auto& graphics = s.machine.graphicsVram();
  s.machine.out8(0xA6, 1);
  graphics.accessPlane(0)[80 * 399 + 79] = 0x01;  // pixel (639, 399): blue
  graphics.accessPlane(3)[80 * 399 + 79] = 0x01;  // and intensity: index 9
  graphics.accessPlane(2)[0] = 0x80;              // pixel (0, 0): green, index 4
  s.machine.out8(0xA4, 1);
  s.machine.out8(0xA2, 0x0C);
  const auto pgm = indexPgm(s.machine);
  const std::string header = "P5\n640 400\n15\n";
  ASSERT_EQ(pgm.size(), header.size() + 640 * 400);
  EXPECT_EQ(std::string(pgm.begin(), pgm.begin() + static_cast<long>(header.size())), header);
  EXPECT_EQ(pgm[header.size()], 4);
  EXPECT_EQ(pgm[header.size() + 1], 0);
  EXPECT_EQ(pgm.back(), 9);

  // Every pixel of random planes, by either way of composing.
  uint32_t seed = 5;
  for (int k = 0; k < 4; ++k) {
    for (auto& byte : graphics.accessPlane(k)) {
      seed = seed * 1103515245u + 12345u;
      byte = static_cast<uint8_t>(seed >> 16);
    }
  }
  for (const auto path : {FrameComposer::Path::kFastest, FrameComposer::Path::kPlain}) {
    std::string file;
    indexPgm(
        s.machine,
        [&file](std::span<const uint8_t> piece) { file.append(piece.begin(), piece.end()); },
        FrameComposer(path));
    ASSERT_EQ(file.size(), header.size() + 640 * 400);
    int wrong = 0;
    for (int y = 0; y < 400; ++y) {
      for (int x = 0; x < 640; ++x) {
        wrong +=
            static_cast<uint8_t>(file[header.size() + static_cast<std::size_t>(y * 640 + x)]) !=
            graphics.pixel(1, x, y);
      }
    }
    EXPECT_EQ(wrong, 0) << (path == FrameComposer::Path::kPlain ? "plain" : "fastest");
  }
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The PNG holds the composite's pixels; a SNAP of an unchanged screen writes the same file, and a
// change after it shows in the next one.
TEST(PngDump, HoldsTheCompositeAndFollowsEveryChange) {
  const testing::TestFolder folder("yomitas-dump");
  const std::filesystem::path& dir = folder.path();
  Screen s;
  s.machine.out8(0x6A, 1);
  s.machine.out8(0xA8, 5);  // palette entry 5: a colour of every channel
  s.machine.out8(0xAA, 9);
  s.machine.out8(0xAC, 3);
  s.machine.out8(0xAE, 12);
  s.machine.graphicsVram().accessPlane(0)[0] = 0xF0;
  s.machine.graphicsVram().accessPlane(2)[0] = 0xF0;
  s.setCell(3, 7, 'A', 0x41);  // red text
  DumpWriter writer(dir);
  writer.write(s.machine, "a");
  const auto first = compositeRgb(s.machine);
  writer.write(s.machine, "b");
  s.setCell(3, 8, 'B', 0xC1);  // yellow text beside it
  writer.write(s.machine, "c");

  const auto a = testing::readPng(dir / "a.png", false);
  ASSERT_EQ(a.width, 640);
  ASSERT_EQ(a.height, 400);
  EXPECT_TRUE(a.bytes == first);
  EXPECT_EQ(fileBytes(dir / "b.png"), fileBytes(dir / "a.png"));
  EXPECT_TRUE(testing::readPng(dir / "c.png", false).bytes == compositeRgb(s.machine));
  EXPECT_FALSE(testing::readPng(dir / "c.png", false).bytes == first);
}

// Dumps written again over longer files of the same names end where the new dumps end.
TEST(DumpFiles, ADumpWrittenOverALongerFileEndsWithIt) {
  const testing::TestFolder folder("yomitas-dump");
  const std::filesystem::path& dir = folder.path();
  for (const char* name : {"a.png", "a.txt", "a.idx.pgm", "a.json"}) {
    std::ofstream(dir / name, std::ios::binary) << std::string(600000, 'x');
  }
  Screen s;
  s.setCell(0, 0, 'Z');
  ShiftJisConverter converter;
  DumpWriter(dir).write(s.machine, "a");
  EXPECT_EQ(fileBytes(dir / "a.txt"), screenText(s.machine, converter));
  const std::vector<uint8_t> pgm = indexPgm(s.machine);
  EXPECT_EQ(fileBytes(dir / "a.idx.pgm"), std::string(pgm.begin(), pgm.end()));
  EXPECT_EQ(fileBytes(dir / "a.json"), screenJson(s.machine).dump(1) + "\n");
  EXPECT_TRUE(testing::readPng(dir / "a.png", false).bytes == compositeRgb(s.machine));
}

// Up to 256 colours are stored as a palette, more as RGB; either way the same pixels.
TEST(PngDump, APictureKeepsEveryColourWithOrWithoutAPalette) {
  struct Case {
    int colours;
    uint8_t colour_type;  // IHDR: 3 palette, 2 RGB
  };
  for (const Case c : {Case{256, 3}, Case{257, 2}, Case{300, 2}}) {
    std::vector<uint32_t> pixels(20 * 15);
    std::vector<uint8_t> rgb;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<uint32_t>(i % static_cast<std::size_t>(c.colours) * 0x010305);
      rgb.insert(rgb.end(),
                 {static_cast<uint8_t>(pixels[i] >> 16), static_cast<uint8_t>(pixels[i] >> 8),
                  static_cast<uint8_t>(pixels[i])});
    }
    const std::string png = encodeScreenPng(pixels, 20, 15);
    EXPECT_EQ(static_cast<uint8_t>(png.at(25)), c.colour_type) << c.colours;
    const testing::TestFolder folder("yomitas-dump");
    const auto path = folder / "colours.png";
    std::ofstream(path, std::ios::binary) << png;
    const auto read = testing::readPng(path, false);
    EXPECT_EQ(read.width, 20);
    EXPECT_TRUE(read.bytes == rgb) << c.colours;
  }
}

// A picture given as colour sources is the file its colours give, byte for byte: the palette in
// the order the colours first show, two sources of one colour one entry, repeated rows included;
// by either path, in a row narrower than a step of the wide path and in rows where new sources
// first show anywhere along a screen's width.
TEST(PngDump, ColourSourcesGiveTheFileOfTheirColours) {
  std::vector<uint32_t> colours(24);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = static_cast<uint32_t>(i * 0x0A0B0C);
  }
  colours[3] = colours[17];  // a palette colour that text also has
  colours[0] = colours[20];
  constexpr int kHeight = 15;
  for (const int width : {20, 70, 640}) {
    std::vector<uint8_t> sources(static_cast<std::size_t>(width * kHeight));
    uint32_t seed = 7;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      // Row y holds sources below 4 + 2y, so that later rows bring new ones in.
      const auto y = static_cast<uint32_t>(i / static_cast<std::size_t>(width));
      sources[i] = static_cast<uint8_t>((seed >> 16) % std::min(24u, 4 + 2 * y));
    }
    sources[0] = 17;  // the shared colour shows first through the text source
    sources[static_cast<std::size_t>(width * 3 - 1)] = 23;  // first shown in a row's last pixel
    std::copy_n(sources.begin() + width, width, sources.begin() + 2 * width);  // a repeated row
    std::vector<uint32_t> pixels;
    for (const uint8_t source : sources) {
      pixels.push_back(colours[source]);
    }
    const std::string expected = encodeScreenPng(pixels, width, kHeight);
    for (const auto path : {PaletteImage::Path::kFastest, PaletteImage::Path::kPlain}) {
      PaletteImage image(width, kHeight, path);
      for (int y = 0; y < kHeight; ++y) {
        ASSERT_TRUE(image.addSourceRow(
            std::span<const uint8_t>(sources.data() + y * width, static_cast<std::size_t>(width)),
            colours));
      }
      EXPECT_EQ(image.png(), expected)
          << width << " wide, " << (path == PaletteImage::Path::kPlain ? "plain" : "fastest");
    }
  }
}

TEST(JsonDump, RecordsTextDisplayPaletteBeepsPrinterAndClock) {
  Screen s;
  auto& m = s.machine;
  m.textVram().setLineCount(20);
  m.textVram().setFunctionKeyLineShown(false);
  m.textVram().setCursorOffset((4 * 80 + 9) * 2);
  m.textVram().setCursorVisible(false);
  s.setCell(0, 0, 0xABCD, 0x45);
  s.setCell(24, 79, 0x0031, 0x21);
  m.out8(0x6A, 1);
  m.out8(0xA6, 1);
  m.out8(0xA8, 15);
  m.out8(0xAA, 1);  // green
  m.out8(0xAC, 2);  // red
  m.out8(0xAE, 3);  // blue
  s.clock.advanceMs(100);
  m.buzzer().on();
  s.clock.advanceMs(300);
  m.buzzer().off();
  m.printer().send(0x41);
  m.printer().send(0x0D);
  s.clock.advanceMs(5);

  const auto json = screenJson(m);
  EXPECT_EQ(json["lines"], 20);
  EXPECT_EQ(json["functionKeyLine"], false);
  EXPECT_EQ(json["cursor"], (nlohmann::ordered_json{{"row", 5}, {"col", 10}, {"visible", false}}));
  EXPECT_EQ(
      json["display"],
      (nlohmann::ordered_json{{"on", true}, {"page", 0}, {"accessPage", 1}, {"colours16", true}}));
  ASSERT_EQ(json["palette"].size(), 16u);
  EXPECT_EQ(json["palette"][15], (nlohmann::ordered_json{2, 1, 3}));
  ASSERT_EQ(json["cells"].size(), 25u);
  ASSERT_EQ(json["attributes"].size(), 25u);
  const std::string first = json["cells"][0];
  const std::string last = json["cells"][24];
  EXPECT_EQ(first.size(), 320u);
  EXPECT_EQ(first.substr(0, 8), "ABCD0020");
  EXPECT_EQ(last.substr(316), "0031");
  EXPECT_EQ(std::string(json["attributes"][0]).substr(0, 4), "45E1");
  EXPECT_EQ(std::string(json["attributes"][24]).substr(158), "21");
  EXPECT_EQ(json["beeps"], (nlohmann::ordered_json::array({{{"atMs", 100}, {"ms", 300}}})));
  EXPECT_EQ(json["printedBytes"], 2);
  EXPECT_EQ(json["clockMs"], 405);

  // The file's text is the library's own writing of that record with the extra fields set in
  // it, for a fresh machine and this one, two beeps or none, and extras that add fields of every
  // shape or replace one of the machine's.
  m.buzzer().on();
  s.clock.advanceMs(7);
  m.buzzer().off();
  Screen fresh;
  const std::vector<nlohmann::ordered_json> extras = {
      nlohmann::ordered_json::object(),
      {{"pageCutShort", nullptr}},
      {{"pageCutShort",
        {{"at", {1, {{"why", "a \"short\"\nline"}}, nlohmann::ordered_json::array()}},
         {"empty", nlohmann::ordered_json::object()}}},
       {"n", -3}},
      {{"clockMs", "replaced"}, {"after", true}}};
  for (const platform::Machine* machine : {&fresh.machine, &m}) {
    for (const auto& extra : extras) {
      nlohmann::ordered_json expected = screenJson(*machine);
      for (const auto& [key, value] : extra.items()) {
        expected[key] = value;
      }
      EXPECT_EQ(screenJsonText(*machine, extra), expected.dump(1) + "\n") << extra.dump();
    }
  }

  // A beep still sounding comes last, from its start to this moment, and says so.
  m.buzzer().on();
  s.clock.advanceMs(20);
  const auto sounding = screenJson(m)["beeps"];
  ASSERT_EQ(sounding.size(), 3u);
  EXPECT_EQ(sounding[2], (nlohmann::ordered_json{{"atMs", 412}, {"ms", 20}, {"sounding", true}}));
  EXPECT_EQ(screenJsonText(m, {}), screenJson(m).dump(1) + "\n");
}

}  // namespace
}  // namespace yomitas::host
