// The virtual printer: the hard copy's 8-dot byte stream decodes back to the bitmap it was built
// from, text and kanji print in the character generator's glyphs, unknown bytes are skipped and
// counted, pages end at FF or at power-off, and pages are written as PNG and PDF.
#include "host/printer/virtual_printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/printer/page_files.h"
#include "host/printer/printer_outputs.h"
#include "host/support/host_error.h"
#include "platform/machine.h"
#include "support/png_read.h"
#include "support/read_file.h"
#include "support/small_disk.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

using Bytes = std::vector<uint8_t>;

// A literal passed here becomes a string_view that ends at its first zero byte, so a stream's 0x00
// has to be pushed on its own.
void append(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// One byte a dot, row after row from the top left: dot (3, 399) is at 640 * 399 + 3 = 255363. at()
// checks no range, so callers keep x below 640 and y below 400.
struct Bitmap {
  std::vector<uint8_t> dots = std::vector<uint8_t>(640 * 400);
  bool at(int x, int y) const { return dots[static_cast<std::size_t>(y * 640 + x)] != 0; }
};

Bitmap scatteredBitmap() {
  Bitmap bitmap;
  // A fixed seed gives the same picture on each run, and the unsigned arithmetic wraps by
  // definition.
  uint32_t state = 12345;
  for (auto& dot : bitmap.dots) {
    state = state * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after short periods.
    // About one dot in three is set. The first state, 3554416254, shifts down to 54236, which
    // leaves 2 on division by 3, so dot (0, 0) stays blank.
    dot = (state >> 16) % 3 == 0 ? 1 : 0;
  }
  return bitmap;
}

// One printer line of bit image: `rows` dot rows from `top`, bit 0 the top one.
void bitImageLine(Bytes& out, const Bitmap& bitmap, int top, int rows, std::string_view prefix) {
  append(out, prefix);
  // The four digits give the number of columns, and one byte for each must follow. With fewer, the
  // printer would take the line end for image data.
  append(out, "\r\x1BS0640");
  for (int x = 0; x < 640; ++x) {
    uint8_t column = 0;
    for (int b = 0; b < rows; ++b) {
      // Dots in the first and fourth row give 1 + 8 = 0x09. A strip of two rows leaves bits 2 to 7
      // clear, so it prints nothing over the rows below it.
      if (bitmap.at(x, top + b))
        column = static_cast<uint8_t>(column | (1 << b));
    }
    out.push_back(column);
  }
  // The feed is as long as the pitch the prefix set: T16 is 16/120 inch or 8 dot rows, T04 is 2
  // rows, so the next image starts right below this one.
  append(out, "\r\n");
}

// The byte stream of the COPY key's hard copy of a screen of `lines` text lines.
Bytes hardCopyStream(const Bitmap& bitmap, int lines) {
  // The literals are split after \x1B because a hex escape takes in every hex digit that follows:
  // "\x1BD" would be a single escape. The same goes for the c and B of the other commands.
  const std::string_view band =
      "\x1B"
      "D\x1BT16";
  const std::string_view strip =
      "\x1BT04\x1B"
      "D";
  Bytes out;
  append(out,
         "\x1B"
         "c1\x1C"
         "B");
  // Either way the lines cover the 400 rows of the screen: 20 lines of 20 rows or 25 of 16.
  const int height = lines == 20 ? 20 : 16;
  for (int line = 0; line < lines; ++line) {
    int top = line * height;
    if (lines == 20) {
      bitImageLine(out, bitmap, top, 2, strip);
      top += 2;
    }
    bitImageLine(out, bitmap, top, 8, band);
    bitImageLine(out, bitmap, top + 8, 8, band);
    if (lines == 20)
      bitImageLine(out, bitmap, top + 16, 2, strip);
  }
  // This feed still has the last pitch set, so the page gets 2 more rows after a strip or 8 after
  // a band: 402 or 408 in all.
  append(out, "\r\n\x0C");
  out.push_back(0x00);
  append(out,
         "\x1B"
         "c1\x1C"
         "B");
  return out;
}

// A dot of the page, no dot below its end.
bool dotAt(const PrintedPage& page, int x, int y) {
  // The height is tested first, so dot() is not called for a row past the page's end. A page can
  // end above the last rows a test looks at.
  return y < page.height_dots && page.dot(x, y);
}

// The clock is declared ahead of the machine because members are built in that order and the
// machine's constructor takes the clock.
struct PrinterRig {
  PrinterRig() : machine(platform::MachineSettings{}, clock) {}
  // The callback keeps a pointer to this rig, so the rig must stay in place and outlive the
  // printer it hands out.
  VirtualPrinter printer() {
    return VirtualPrinter(machine.characterGenerator(),
                          [this](const PrintedPage& page) { pages.push_back(page); });
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  std::vector<PrintedPage> pages;
};

TEST(VirtualPrinter, AHardCopyStreamDecodesBackToTheScreensDots) {
  struct Case {
    std::string name;
    int lines;
    int page_height;  // the screen's 400 rows and the line feed before the form feed
  };
  const Bitmap bitmap = scatteredBitmap();
  for (const Case& c :
       {Case{"20 lines: strips and bands", 20, 402}, Case{"25 lines: bands only", 25, 408}}) {
    PrinterRig rig;
    VirtualPrinter printer = rig.printer();
    for (const uint8_t byte : hardCopyStream(bitmap, c.lines))
      printer.receive(byte);
    // The bytes after the form feed put no dots on the new page, so the power-off must add none to
    // the one page expected.
    printer.powerOff();
    ASSERT_EQ(rig.pages.size(), 1u) << c.name;
    const PrintedPage& page = rig.pages[0];
    ASSERT_EQ(page.height_dots, c.page_height) << c.name;
    int mismatches = 0;
    for (int y = 0; y < page.height_dots; ++y) {
      for (int x = 0; x < 640; ++x) {
        // The row test keeps at() inside the bitmap and makes the feed's extra rows count as
        // blank. Mismatches are added up so that a broken decoder gives one failure, not
        // thousands.
        mismatches += page.dot(x, y) != (y < 400 && bitmap.at(x, y)) ? 1 : 0;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.name;
    EXPECT_EQ(printer.skippedBytes(), 0u) << c.name;
  }
}

// Whether glyph dot (x, y) of a 16-row glyph printed at 1/120 inch falls on page row `row` from
// its top: each page row of 1/60 inch holds glyph rows 2 * row and 2 * row + 1.
bool glyphInk(const uint8_t* glyph, int bytes_per_row, int x, int row) {
  bool ink = false;
  for (const int r : {2 * row, 2 * row + 1}) {
    // Bit 7 is the leftmost dot. For a kanji, with 2 bytes a row, x = 10 and page row 3 look at
    // glyph rows 6 and 7: bytes 13 and 15 under mask 0x20.
    ink = ink || (glyph[r * bytes_per_row + x / 8] & (0x80 >> (x % 8))) != 0;
  }
  return ink;
}

TEST(VirtualPrinter, TextAndKanjiPrintInTheCharacterGeneratorsGlyphsAndLinesDoNotOverlap) {
  PrinterRig rig;
  VirtualPrinter printer = rig.printer();
  Bytes stream;
  append(stream, "AB\r\nBA\r\n\n");  // three line feeds of 1/6 inch: 10 dot rows each
  append(stream,
         "\x1C"
         "B\x1BK\x30\x21\x1BH\x1C"
         "A");  // 亜 (JIS 3021), bracketed as printed
  append(stream, "\x0C");
  for (const uint8_t byte : stream)
    printer.receive(byte);
  ASSERT_EQ(rig.pages.size(), 1u);
  const PrintedPage& page = rig.pages[0];
  const auto& cg = rig.machine.characterGenerator();
  const auto a = cg.halfWidth('A');
  const auto b = cg.halfWidth('B');
  const auto kanji = cg.fullWidth(0x3021);
  // A glyph's 16 rows take 8 page rows, while a line is 10 high. Rows 8 and 9 must therefore be
  // blank, which shows the lines keep apart.
  for (int row = 0; row < 10; ++row) {
    for (int x = 0; x < 16; ++x) {
      // The second line has the letters the other way round, so a line printed in the wrong place
      // or order does not match.
      const auto& first = x < 8 ? a : b;
      const auto& second = x < 8 ? b : a;
      const bool in_glyph = row < 8;
      EXPECT_EQ(dotAt(page, x, row), in_glyph && glyphInk(first.data(), 1, x % 8, row))
          << "line 1 at " << x << ", " << row;
      EXPECT_EQ(dotAt(page, x, 10 + row), in_glyph && glyphInk(second.data(), 1, x % 8, row))
          << "line 2 at " << x << ", " << 10 + row;
      EXPECT_EQ(dotAt(page, x, 30 + row), in_glyph && glyphInk(kanji.data(), 2, x, row))
          << "kanji at " << x << ", " << 30 + row;
    }
  }
  EXPECT_EQ(printer.skippedBytes(), 0u);
}

TEST(VirtualPrinter, UnknownBytesAreSkippedAndCountedNeverFatal) {
  struct Case {
    std::string name;
    std::string bytes;
    uint64_t skipped;
  };
  // The count takes in the whole command, ESC or FS included: ESC T x 1 is 4 bytes. In the last
  // case only the lead 0x30 is counted, because the carriage return that follows still does its
  // own work.
  for (const Case& c : {Case{"an unknown ESC command", "\x1BZ", 2}, Case{"a bell", "\x07", 1},
                        Case{"an unknown FS command", "\x1CX", 2},
                        Case{"a line pitch that is not digits", "\x1BTx1", 4},
                        Case{"an initialisation of another kind",
                             "\x1B"
                             "c2",
                             3},
                        Case{"a kanji lead without a trail", "\x1BK\x30\r", 1}}) {
    PrinterRig rig;
    VirtualPrinter printer = rig.printer();
    // A one-column image and a form feed follow each case. Its dot is expected at the left edge of
    // the first row, where a printer still waiting for the rest of a command would not put it.
    for (const char byte : c.bytes + "\x1BS0001\x01\x0C")
      printer.receive(static_cast<uint8_t>(byte));
    EXPECT_EQ(printer.skippedBytes(), c.skipped) << c.name;
    ASSERT_EQ(rig.pages.size(), 1u) << c.name;
    EXPECT_TRUE(rig.pages[0].dot(0, 0)) << c.name << ": the bit image after it still prints";
  }
}

TEST(VirtualPrinter, PagesEndAtFormFeedOrAtPowerOffWhenTheyHoldDots) {
  PrinterRig rig;
  VirtualPrinter printer = rig.printer();
  static constexpr char kStream[] = "\x1BS0001\x80\x0C\x1BT16\n\n\x1BS0002\x00\x01";
  // The length is passed because the stream holds a zero byte, the first column of the last image.
  // Without it the string would end there; the 1 taken off is the literal's own terminator.
  for (const char byte : std::string(kStream, sizeof kStream - 1)) {
    printer.receive(static_cast<uint8_t>(byte));
  }
  ASSERT_EQ(rig.pages.size(), 1u);
  // The column 0x80 has only bit 7 set, the lowest of its 8 dots, so the dot is in row 7 and the
  // page is 8 rows high.
  EXPECT_TRUE(rig.pages[0].dot(0, 7));
  EXPECT_EQ(rig.pages[0].height_dots, 8);
  EXPECT_FALSE(rig.pages[0].cut_short) << "ended by its form feed";
  printer.powerOff();
  ASSERT_EQ(rig.pages.size(), 2u);
  EXPECT_TRUE(rig.pages[1].cut_short) << "taken out by the power-off before its end";
  // Each feed is 8 rows, so the image starts at row 16. Its columns are 0x00 and 0x01: the first
  // is blank and the second has its top dot.
  EXPECT_TRUE(rig.pages[1].dot(1, 16)) << "two feeds of 16/120 inch, then a new page";
  EXPECT_FALSE(rig.pages[1].dot(0, 16));
  printer.powerOff();
  EXPECT_EQ(rig.pages.size(), 2u) << "an empty page stays in the printer";
}

TEST(PageFiles, WritesNumberedPngAndPdfAtThePrintedSize) {
  const testing::TestFolder folder("yomitas-pages");
  const auto directory = folder / "pages";
  PrintedPage page;
  page.height_dots = 400;
  page.dots.assign(640 * 400, 0);
  // Column 3 of the last row, so a picture that lost its bottom row or was shifted would show
  // below.
  page.dots[640 * 399 + 3] = 1;
  // A new object writes each page, so the second number can only come from what is already in the
  // folder.
  EXPECT_EQ(PageFiles(directory).write(page), directory / "page-001.png");
  EXPECT_EQ(PageFiles(directory).write(page), directory / "page-002.png") << "numbering carries on";

  const auto png = testing::readPng(directory / "page-001.png", true);
  // A file that cannot be read comes back as 0 by 0 with no bytes, so these checks must stop the
  // test before the bytes are indexed.
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  EXPECT_EQ(png.bytes[640 * 399 + 3], 0x00);
  EXPECT_EQ(png.bytes[640 * 399 + 4], 0xFF);
  std::ifstream pdf(directory / "page-002.pdf", std::ios::binary);
  std::stringstream text;
  text << pdf.rdbuf();
  EXPECT_EQ(text.str().substr(0, 5), "%PDF-");
  // PDF units are 1/72 inch: 640 dots at 80 an inch are 8 inches or 576 units, and 400 at 60 an
  // inch are 480.
  EXPECT_NE(text.str().find("/MediaBox [ 0 0 576 480 ]"), std::string::npos)
      << "8 inches by 6 2/3 inches";
  const auto density = testing::readPngDensity(directory / "page-002.png");
  EXPECT_TRUE(density.present);
  // PNG stores whole dots per metre: 80 / 0.0254 is 3149.6, rounded to 3150, and 60 / 0.0254 is
  // 2362.2, rounded to 2362.
  EXPECT_EQ(density.x, 3150u) << "80 dots per inch";
  EXPECT_EQ(density.y, 2362u) << "60 dots per inch";
  EXPECT_EQ(density.unit, PNG_RESOLUTION_METER);
}

TEST(PageFiles, NumberingStopsAtTheLargestNumberWithAnError) {
  const testing::TestFolder folder("yomitas-pages");
  const auto directory = folder / "pages";
  PrintedPage page;
  page.height_dots = 1;
  page.dots.assign(640, 0);
  // The first name leaves one number free, so one page is written and the next fails. In the
  // second a PDF alone holds the last number, so the very first page fails.
  for (const char* last_there : {"page-2147483646.png", "page-2147483647.pdf"}) {
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    std::ofstream(directory / last_there) << "";
    PageFiles pages(directory);
    if (std::string(last_there) == "page-2147483646.png") {
      EXPECT_EQ(pages.write(page), directory / "page-2147483647.png");
    }
    try {
      pages.write(page);
      ADD_FAILURE() << last_there << ": a page was written after page-2147483647";
    } catch (const HostError& e) {
      EXPECT_NE(std::string(e.what()).find("page-2147483647.png"), std::string::npos) << e.what();
    }
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      // A counter that wrapped past 2147483647 would turn negative and name a file
      // page--2147483648.png.
      EXPECT_EQ(entry.path().filename().string().find("--"), std::string::npos) << entry.path();
    }
  }
}

PrintedPage pageOf(const Bitmap& bitmap) {
  PrintedPage page;
  page.height_dots = 400;
  page.dots = bitmap.dots;
  return page;
}

// What a folder holds, each name with whether it is whole: a PNG that decodes, a PDF that ends
// with its end-of-file mark. Anything else (a temporary, an empty file) is listed as not whole.
std::vector<std::pair<std::string, bool>> pagesHeld(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, bool>> held;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    bool whole = false;
    if (name.ends_with(".png")) {
      // readPng gives no bytes when decoding fails, so a PNG that was cut off counts as not whole.
      whole = !testing::readPng(entry.path(), true).bytes.empty();
    } else if (name.ends_with(".pdf")) {
      whole = testing::readFile(entry.path()).ends_with("%%EOF\n");
    }
    held.emplace_back(name, whole);
  }
  // A directory iterator has no set order, so the names are sorted to compare with a fixed list.
  std::sort(held.begin(), held.end());
  return held;
}

using Held = std::vector<std::pair<std::string, bool>>;

// On a disk too small for a page, each file that does not fit is reported with the reason and
// leaves nothing under its name; a file that fits is there whole.
TEST(PageFiles, APageTheDiskCannotHoldIsReportedAndLeavesNothingPartial) {
  struct Case {
    std::string name;
    int disk_kilobytes;
    Bitmap bitmap;
    Held held;  // what the pages folder holds afterwards
  };
  Bitmap sparse;
  sparse.dots[640 * 399 + 3] = 1;
  // The scattered page has 256000 dots, 32000 bytes even at one bit each, and compression gains
  // little on such noise. The page with a single dot shrinks to almost nothing as a PNG.
  const std::vector<Case> cases = {
      {"a page of scattered dots fits in neither file", 8, scatteredBitmap(), {}},
      {"a page of one dot: the PNG fits, the PDF does not", 4, sparse, {{"page-001.png", true}}},
  };
  for (const Case& c : cases) {
    // Declared ahead of the disk, so the folder is removed only after the disk inside it is gone.
    const testing::TestFolder folder("yomitas-pages");
    const testing::SmallDisk disk(folder / "disk", c.disk_kilobytes);
    if (!disk.mounted()) {
      GTEST_SKIP() << disk.error();
    }
    try {
      PageFiles(disk.path()).write(pageOf(c.bitmap));
      ADD_FAILURE() << c.name << ": the page was taken as written";
    } catch (const HostError& e) {
      EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos)
          << c.name << ": " << e.what();
    }
    EXPECT_EQ(pagesHeld(disk.path()), c.held) << c.name;
  }
}

// The printer is the last member, so it is built after the machine and the lists its callbacks
// fill, and destroyed before them. The callbacks hold a pointer to this object, which must not be
// moved.
struct Outputs {
  explicit Outputs(std::optional<std::filesystem::path> raw_file,
                   const std::filesystem::path& pages)
      : machine(platform::MachineSettings{}, clock),
        printer(machine, raw_file, pages,
                PrinterOutputs::Events{
                    [this](const std::filesystem::path& png) { written.push_back(png); },
                    [this](const HostError& e) { failures.push_back(e.what()); },
                    [this](const std::filesystem::path& png, int rows) {
                      cut_short.emplace_back(png, rows);
                    },
                    {}}) {}
  void send(std::string_view bytes) {
    for (const char byte : bytes)
      machine.printer().send(static_cast<uint8_t>(byte));
  }
  platform::VirtualClock clock;
  platform::Machine machine;
  std::vector<std::filesystem::path> written;
  std::vector<std::string> failures;
  std::vector<std::pair<std::filesystem::path, int>> cut_short;
  PrinterOutputs printer;
};

// Both outputs fail alike: each failure is reported with its real reason, printing goes on (the
// next page is still written), and failed() tells the run's end.
TEST(PrinterOutputs, AFailureOfEitherOutputIsReportedWithItsReasonAndPrintingGoesOn) {
  const testing::TestFolder folder("yomitas-outputs");
  // On Linux each write to /dev/full fails as on a full disk, so the raw output breaks while the
  // pages go to a normal folder.
  Outputs full_raw(std::filesystem::path("/dev/full"), folder / "pages");
  full_raw.send("\x1BS0001\x01\x0C");
  full_raw.send("\x1BS0001\x01\x0C");
  full_raw.printer.powerOff();
  // One entry for two pages and a power-off: the raw output's failure is reported once, not again
  // for later bytes.
  EXPECT_EQ(full_raw.failures,
            std::vector<std::string>{"cannot write --printer /dev/full: No space left on device"});
  EXPECT_EQ(full_raw.written.size(), 2u) << "the pages are still printed";
  EXPECT_TRUE(full_raw.printer.failed());

  const testing::SmallDisk disk(folder / "disk", 8);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  Outputs full_pages(folder / "raw.bin", disk.path());
  Bytes stream = hardCopyStream(scatteredBitmap(), 25);
  // A second page with one dot and no form feed, so it stays in the printer until the power-off.
  append(stream, "\x1BS0001\x01");
  // The size goes along because the stream holds zero bytes.
  full_pages.send(std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()));
  ASSERT_EQ(full_pages.failures.size(), 1u) << "the first page, too large for the disk";
  full_pages.printer.powerOff();
  EXPECT_EQ(full_pages.failures.size(), 1u);
  EXPECT_NE(full_pages.failures[0].find("page-001.png: No space left on device"), std::string::npos)
      << full_pages.failures[0];
  // The failed page used up its number: the next one is page-002 although no page-001 is there.
  EXPECT_EQ(full_pages.written, std::vector<std::filesystem::path>{disk.path() / "page-002.png"})
      << "the next page, small enough, is written";
  EXPECT_EQ(full_pages.cut_short,
            (std::vector<std::pair<std::filesystem::path, int>>{{disk.path() / "page-002.png", 1}}))
      << "the second page had no form feed when the power went";
  EXPECT_EQ(testing::readFile(folder / "raw.bin").size(), stream.size()) << "every raw byte";
  EXPECT_TRUE(full_pages.printer.failed());
}

}  // namespace
}  // namespace yomitas::host
