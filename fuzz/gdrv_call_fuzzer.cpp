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
#include "reset_after_run.h"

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

// The planes' pixels a call may change: the view port clipped to the screen, as one mask per
// byte of a row (bit 7 the leftmost pixel) and the rows it spans.
struct Reach {
  std::array<uint8_t, GraphicsVram::kBytesPerRow> row_mask{};
  int top = 0;
  int bottom = -1;

  explicit Reach(const ViewPort& view) {
    const int left = std::max<int>(view.x1, 0);
    const int right = std::min<int>(view.x2, GraphicsVram::kWidth - 1);
    top = std::max<int>(view.y1, 0);
    bottom = std::min<int>(view.y2, GraphicsVram::kHeight - 1);
    for (int x = left; x <= right; ++x) {
      row_mask[static_cast<std::size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
};

// Every changed bit of the page lies inside the view. Rows that did not change are passed over
// whole, and a changed row is checked a byte at a time against the view's mask, which keeps a
// long sequence of calls fast.
bool changedOnlyInside(const GraphicsVram& before, const GraphicsVram& after, int page,
                       const ViewPort& view) {
  constexpr int kRowBytes = GraphicsVram::kBytesPerRow;
  const Reach reach(view);
  for (int k = 0; k < GraphicsVram::kPlanes; ++k) {
    const uint8_t* old_plane = before.plane(page, k).data();
    const uint8_t* new_plane = after.plane(page, k).data();
    for (int y = 0; y < GraphicsVram::kHeight; ++y) {
      const int row = y * kRowBytes;
      if (std::memcmp(old_plane + row, new_plane + row, kRowBytes) == 0) {
        continue;
      }
      if (y < reach.top || y > reach.bottom) {
        return false;
      }
      // Eight bytes at a time: the changed bits that the view's mask does not cover.
      uint64_t outside = 0;
      for (int column = 0; column < kRowBytes; column += 8) {
        uint64_t old_bytes = 0;
        uint64_t new_bytes = 0;
        uint64_t mask = 0;
        std::memcpy(&old_bytes, old_plane + row + column, 8);
        std::memcpy(&new_bytes, new_plane + row + column, 8);
        std::memcpy(&mask, reach.row_mask.data() + column, 8);
        outside |= (old_bytes ^ new_bytes) & ~mask;
      }
      if (outside != 0) {
        return false;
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

// What a run needs besides the driver, kept for the whole process: the machine and the copies
// the checks compare with are too large to allocate afresh for every input (each would be mapped
// and unmapped again), so the one machine is reset after every run and the copies are assigned
// over.
struct Rig {
  yomitas::platform::VirtualClock clock;
  yomitas::platform::Machine machine{yomitas::platform::MachineSettings{}, clock};
  Memory memory_at_start;
  GraphicsVram before;
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Rig rig;
  yomitas::fuzz::FuzzInput in(data, size);
  rig.clock = {};
  auto& machine = rig.machine;
  const yomitas::fuzz::ResetAfterRun reset(machine);
  GraphicsDriver driver(machine);
  driver.gdrvCall(gd::GD_INIT, GraphicsParamBlock{});
  rig.memory_at_start = machine.memory();

  GraphicsVram& before = rig.before;
  for (std::size_t call = 0; call < kMaxCalls && !in.empty(); ++call) {
    const uint16_t pick = in.word();
    const uint16_t code = (pick & 0x8000) != 0 ? static_cast<uint16_t>(pick & 0x7FFF)
                                               : kCodes[pick % std::size(kCodes)];
    GraphicsParamBlock block;
    const auto bytes = in.bytes(GraphicsParamBlock::kSize);
    std::copy(bytes.begin(), bytes.end(), block.bytes().begin());
    const GraphicsParamBlock block_before = block;
    before = machine.graphicsVram();
    const auto text_before = machine.textVram().characterPlane();
    const auto attributes_before = machine.textVram().attributePlane();
    const ViewPort view = driver.viewPort();

    driver.gdrvCall(code, block);

    const GraphicsVram& after = machine.graphicsVram();
    check(block == block_before, code, "the caller's block changed");
    if (drawing(code)) {
      const int page = before.accessPage();
      check(pageUnchanged(before, after, page ^ 1), code, "the other page changed");
      check(changedOnlyInside(before, after, page, view), code, "drawn outside the view port");
    } else if (!known(code) || code == gd::GD_VIEW || code == gd::GD_PALETTE) {
      check(pageUnchanged(before, after, 0) && pageUnchanged(before, after, 1), code,
            "the planes changed");
    }
    if (code != gd::GD_INIT && code != gd::GD_SCREEN && code != gd::GD_PALETTE) {
      check(before.palette() == after.palette(), code, "the palette changed");
    }
    if (code != gd::GD_CLS) {
      check(text_before == machine.textVram().characterPlane() &&
                attributes_before == machine.textVram().attributePlane(),
            code, "the text screen changed");
    }
  }
  check(memoryUnchangedOutsideBios(rig.memory_at_start, machine.memory()), 0xFFFF,
        "machine memory changed");
  return 0;
}
