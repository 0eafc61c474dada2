// Sequences of (function code, 30-byte block) calls into gdrvCall after GD_INIT, as the program
// starts. Beyond not crashing (the sanitizers and the library's checked subscripts watch every
// access) it keeps guard regions around what each call may draw and checks them after it:
//  - a drawing call (GD_LINE, GD_KANJI, GD_CLS) leaves the page it does not access unchanged,
//    and every pixel of the accessed page outside the view port (clipped to the screen);
//  - GD_VIEW, GD_PALETTE and unknown codes leave both pages unchanged;
//  - only GD_INIT, GD_SCREEN and GD_PALETTE change the palette, only GD_CLS the text screen;
//  - machine memory is unchanged except the BIOS display bytes the driver keeps and the line
//    pattern word (054Ch to 054Fh);
//  - the caller's block is the same afterwards.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.h"
#include "graphics/graphics_driver.h"
#include "platform/machine.h"

namespace {

using yomitas::graphics::GraphicsDriver;
using yomitas::graphics::GraphicsParamBlock;
using yomitas::graphics::ViewPort;
using yomitas::platform::GraphicsVram;
using yomitas::platform::Memory;

namespace gd = yomitas::graphics;

constexpr std::size_t kMaxCalls = 64;
constexpr uint16_t kCodes[] = {gd::GD_INIT, gd::GD_SCREEN, gd::GD_VIEW, gd::GD_PALETTE,
                               gd::GD_CLS,  gd::GD_LINE,   gd::GD_KANJI};

void check(bool condition, uint16_t code, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "gdrv_call: code %u: %s\n", code, what);
    std::abort();
  }
}

bool drawing(uint16_t code) {
  return code == gd::GD_LINE || code == gd::GD_KANJI || code == gd::GD_CLS;
}

bool known(uint16_t code) {
  return std::find(std::begin(kCodes), std::end(kCodes), code) != std::end(kCodes);
}

// The planes' pixels a call may change: the view port clipped to the screen.
bool insideView(const ViewPort& view, int x, int y) {
  return x >= std::max<int>(view.x1, 0) && x <= std::min<int>(view.x2, GraphicsVram::kWidth - 1) &&
         y >= std::max<int>(view.y1, 0) && y <= std::min<int>(view.y2, GraphicsVram::kHeight - 1);
}

// Every changed bit of the page lies inside the view. Rows that did not change are passed over
// whole, which keeps a long sequence of calls fast.
bool changedOnlyInside(const GraphicsVram& before, const GraphicsVram& after, int page,
                       const ViewPort& view) {
  constexpr int kRowBytes = GraphicsVram::kBytesPerRow;
  for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
    const uint8_t* old_plane = before.plane(page, k).data();
    const uint8_t* new_plane = after.plane(page, k).data();
    for (int y = 0; y < GraphicsVram::kHeight; ++y) {
      const int row = y * kRowBytes;
      if (std::memcmp(old_plane + row, new_plane + row, kRowBytes) == 0) {
        continue;
      }
      for (int column = 0; column < kRowBytes; ++column) {
        const int changed = old_plane[row + column] ^ new_plane[row + column];
        for (int bit = 0; bit < 8; ++bit) {
          if ((changed >> bit & 1) != 0 && !insideView(view, column * 8 + (7 - bit), y)) {
            return false;
          }
        }
      }
    }
  }
  return true;
}

bool pageUnchanged(const GraphicsVram& before, const GraphicsVram& after, int page) {
  for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
    if (before.plane(page, k) != after.plane(page, k)) {
      return false;
    }
  }
  return true;
}

// Memory outside the BIOS display bytes and the line pattern word (054Ch to 054Fh).
bool memoryUnchangedOutsideBios(const Memory& before, const Memory& after) {
  const auto old_bytes = before.span(yomitas::platform::FarPointer{0, 0}, Memory::kSize);
  const auto new_bytes = after.span(yomitas::platform::FarPointer{0, 0}, Memory::kSize);
  const std::size_t first = yomitas::platform::bios_area::kGraphicsCapability;
  const std::size_t past = yomitas::platform::bios_area::kPatternWord + 2;
  return std::equal(old_bytes.begin(), old_bytes.begin() + first, new_bytes.begin()) &&
         std::equal(old_bytes.begin() + past, old_bytes.end(), new_bytes.begin() + past);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  yomitas::fuzz::FuzzInput in(data, size);
  yomitas::platform::VirtualClock clock;
  auto machine =
      std::make_unique<yomitas::platform::Machine>(yomitas::platform::MachineSettings{}, clock);
  GraphicsDriver driver(*machine);
  driver.gdrvCall(gd::GD_INIT, GraphicsParamBlock{});
  const auto memory_at_start = std::make_unique<Memory>(machine->memory());

  auto before = std::make_unique<GraphicsVram>();
  for (std::size_t call = 0; call < kMaxCalls && !in.empty(); ++call) {
    const uint16_t pick = in.word();
    const uint16_t code = (pick & 0x8000) != 0 ? static_cast<uint16_t>(pick & 0x7FFF)
                                               : kCodes[pick % std::size(kCodes)];
    GraphicsParamBlock block;
    const auto bytes = in.bytes(GraphicsParamBlock::kSize);
    std::copy(bytes.begin(), bytes.end(), block.bytes().begin());
    const GraphicsParamBlock block_before = block;
    *before = machine->graphicsVram();
    const auto text_before = machine->textVram().characterPlane();
    const auto attributes_before = machine->textVram().attributePlane();
    const ViewPort view = driver.viewPort();

    driver.gdrvCall(code, block);

    const GraphicsVram& after = machine->graphicsVram();
    check(block == block_before, code, "the caller's block changed");
    if (drawing(code)) {
      const int page = before->accessPage();
      check(pageUnchanged(*before, after, page ^ 1), code, "the other page changed");
      check(changedOnlyInside(*before, after, page, view), code, "drawn outside the view port");
    } else if (!known(code) || code == gd::GD_VIEW || code == gd::GD_PALETTE) {
      check(pageUnchanged(*before, after, 0) && pageUnchanged(*before, after, 1), code,
            "the planes changed");
    }
    if (code != gd::GD_INIT && code != gd::GD_SCREEN && code != gd::GD_PALETTE) {
      check(before->palette() == after.palette(), code, "the palette changed");
    }
    if (code != gd::GD_CLS) {
      check(text_before == machine->textVram().characterPlane() &&
                attributes_before == machine->textVram().attributePlane(),
            code, "the text screen changed");
    }
  }
  check(memoryUnchangedOutsideBios(*memory_at_start, machine->memory()), 0xFFFF,
        "machine memory changed");
  return 0;
}
