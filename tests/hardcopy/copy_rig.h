// A machine with the graphics, console and hard-copy layers over it, whose printer port feeds the
// host's virtual printer; plus a reference picture of what the paper must show, built from what a
// test put on the screen: every non-zero graphics pixel a dot, each character's glyph on the
// pixel rows of its text line (rows 3..18 of a 20-row line, all of a 16-row one), a reverse cell
// solid over the whole line height with its glyph left white.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "graphics/call_layer.h"
#include "graphics/graphics_driver.h"
#include "hardcopy/hard_copy.h"
#include "host/printer/virtual_printer.h"
#include "platform/machine.h"
#include "platform/sjis.h"

namespace yomitas::hardcopy::testing {

inline constexpr int kWidth = 640;
inline constexpr int kHeight = 400;

// What the machine looked like each time a wait let it idle: the copy's only wait is its beep.
struct IdleSnapshot {
  bool key_waiting = false;
  bool buzzer_sounding = false;
};

// Lets every timed wait run out at once and records the machine at each idle; with no wait
// pending it switches the machine off, so no test can hang.
class BeepHost final : public platform::Host {
 public:
  explicit BeepHost(platform::VirtualClock& clock) : clock_(clock) {}
  void pump(platform::Machine& machine) override {
    snapshots_.push_back({machine.keyboard().waiting(), machine.buzzer().sounding()});
    const auto deadline = machine.intervalTimer().deadlineMs();
    if (!deadline) {
      throw platform::PowerOff();
    }
    clock_.advanceToMs(*deadline);
  }
  const std::vector<IdleSnapshot>& snapshots() const { return snapshots_; }

 private:
  platform::VirtualClock& clock_;
  std::vector<IdleSnapshot> snapshots_;
};

// One byte as it reached the printer, with the machine clock then.
struct PrintedByte {
  uint8_t value = 0;
  int64_t at_ms = 0;
};

class ExpectedPaper {
 public:
  explicit ExpectedPaper(int lines) : line_rows_(lines == 20 ? 20 : 16) {}

  // Every pixel of colour other than 0 on `page` of the graphics planes.
  void addGraphics(const platform::GraphicsVram& vram, int page) {
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (vram.pixel(page, x, y) != 0) {
          graphics_[index(x, y)] = 1;
        }
      }
    }
  }

  // The glyphs of a Shift-JIS text written from (row, column), counted from 1; a double-byte
  // character takes two cells. Glyph columns beyond the 640th are dropped.
  void addText(const platform::CharacterGenerator& cg, int row, int column, std::string_view text,
               bool reverse) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<uint8_t>(text[i]);
      if (platform::isSjisLead(byte) && i + 1 < text.size()) {
        const auto trail = static_cast<uint8_t>(text[++i]);
        addKanji(cg, row, column, platform::sjisToJis(byte, trail), reverse);
        column += 2;
      } else {
        const auto glyph = cg.halfWidth(byte);
        addGlyph(row, column, glyph.data(), 1, reverse);
        column += 1;
      }
    }
  }
  void addKanji(const platform::CharacterGenerator& cg, int row, int column, uint16_t jis,
                bool reverse) {
    const auto glyph = cg.fullWidth(jis);
    addGlyph(row, column, glyph.data(), 2, reverse);
  }

  bool dot(int x, int y) const { return graphics_[index(x, y)] != 0 || text_[index(x, y)] != 0; }

 private:
  static std::size_t index(int x, int y) { return static_cast<std::size_t>(y * kWidth + x); }

  void addGlyph(int row, int column, const uint8_t* rows, int bytes_per_row, bool reverse) {
    const int line_top = (row - 1) * line_rows_;
    const int glyph_top = line_top + (line_rows_ - 16) / 2;
    const int left = (column - 1) * 8;
    for (int x = left; x < left + 8 * bytes_per_row && x < kWidth; ++x) {
      for (int y = line_top; y < line_top + line_rows_; ++y) {
        const int r = y - glyph_top;
        const int c = x - left;
        const bool inked =
            r >= 0 && r < 16 && (rows[r * bytes_per_row + c / 8] & (0x80 >> (c % 8))) != 0;
        text_[index(x, y)] = inked != reverse ? 1 : 0;
      }
    }
  }

  int line_rows_;
  std::vector<uint8_t> graphics_ = std::vector<uint8_t>(kWidth * kHeight);
  std::vector<uint8_t> text_ = std::vector<uint8_t>(kWidth * kHeight);
};

struct CopyRig {
  // The console in 20 or 25 lines, every text cell a visible white blank, graphics page 1
  // shown and mapped for access.
  explicit CopyRig(int lines) : machine(platform::MachineSettings{}, clock) {
    machine.setHost(&host);
    machine.printer().addSink([this](uint8_t byte) {
      printed.push_back({byte, clock.nowMs()});
      printer.receive(byte);
      if (on_byte) {
        on_byte(byte);
      }
    });
    console.conStart(lines);
    graphics.grScreen(1, 1);
    for (int cell = 0; cell < platform::TextVram::kCells; ++cell) {
      machine.textVram().setCharWord(cell, 0x20);
      machine.textVram().setAttrWord(cell, 0xE1);
    }
  }

  // A pattern over the whole of `page` that uses every colour 0..15 many times, different for
  // every seed.
  void paintGraphics(int page, unsigned seed) {
    auto& vram = machine.graphicsVram();
    const int access_before = vram.accessPage();
    vram.setAccessPage(page);
    for (int plane = 0; plane < platform::GraphicsVram::kPlanes; ++plane) {
      auto bytes = vram.accessPlane(plane);
      std::fill(bytes.begin(), bytes.end(), uint8_t{0});
    }
    uint32_t state = seed;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        state = state * 1103515245u + 12345u;
        const unsigned colour = (state >> 16) % 32;  // half of the pixels stay 0
        for (int plane = 0; plane < platform::GraphicsVram::kPlanes; ++plane) {
          if (colour < 16 && ((colour >> plane) & 1) != 0) {
            vram.accessPlane(plane)[static_cast<std::size_t>(y * 80 + x / 8)] |=
                static_cast<uint8_t>(0x80 >> (x % 8));
          }
        }
      }
    }
    vram.setAccessPage(access_before);
  }

  // Writes through the console and records the glyphs on the expected paper.
  void print(ExpectedPaper& paper, int row, int column, std::string_view text, bool reverse) {
    const console::TextView bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    console.txtPrint(row, column, bytes, 7, reverse ? 2 : 0);
    paper.addText(machine.characterGenerator(), row, column, text, reverse);
  }

  // The one page the copy printed.
  const host::PrintedPage& page() const { return pages.at(0); }

  platform::VirtualClock clock;
  platform::Machine machine;
  BeepHost host{clock};
  graphics::GraphicsDriver driver{machine};
  graphics::GraphicsCallLayer graphics{machine, driver};
  console::Console console{machine, driver};
  // On its own in the heap, so that a write past the end of its work area reaches no other
  // member and the address sanitiser sees it.
  std::unique_ptr<HardCopy> hard_copy_alone =
      std::make_unique<HardCopy>(machine, console, graphics);
  HardCopy& hard_copy = *hard_copy_alone;
  std::vector<host::PrintedPage> pages;
  host::VirtualPrinter printer{machine.characterGenerator(),
                               [this](const host::PrintedPage& page) { pages.push_back(page); }};
  std::vector<PrintedByte> printed;
  std::function<void(uint8_t)> on_byte;
};

// The dots where paper and expectation differ, over the screen's 400 rows, and any dot printed
// below them; the first few named for the failure message.
struct Mismatches {
  int count = 0;
  std::string first;
};

inline Mismatches compare(const host::PrintedPage& page, const ExpectedPaper& expected) {
  Mismatches result;
  for (int y = 0; y < page.height_dots; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool want = y < kHeight && expected.dot(x, y);
      if (page.dot(x, y) != want) {
        if (++result.count <= 5) {
          result.first += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
        }
      }
    }
  }
  return result;
}

}  // namespace yomitas::hardcopy::testing
