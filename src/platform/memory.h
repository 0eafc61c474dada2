// The machine's real-mode address space below the video memory: conventional RAM with the BIOS
// work area at its real addresses, and the ROM area that holds the one-byte font table. Video
// memory is not here; TextVram and GraphicsVram hold it as typed planes.
// Program buffers that are handed over by far pointer (a fill tile, the disk transfer area) are
// placed here once, at construction, by the layer that owns them.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace yomitas::platform {

struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;

  constexpr uint32_t linear() const { return (uint32_t{segment} << 4) + offset; }
  friend constexpr bool operator==(FarPointer, FarPointer) = default;
};

// BIOS work-area addresses the program reads or that the machine keeps up to date.
namespace bios_area {
inline constexpr uint32_t kKeyStateTable = 0x052A;       // 16 bytes, one bit per scan code
inline constexpr uint32_t kGraphicsCapability = 0x054C;  // bit 0 DIP switch 1-8, bits 1-2 hardware
inline constexpr uint32_t kDisplayFlags = 0x054D;        // bit 6: EGC fitted
inline constexpr uint32_t kPatternWord = 0x054E;         // the GDC line pattern last programmed
}  // namespace bios_area

// Where the system ROM keeps its 8 x 16 glyphs of the one-byte codes 7Ch, 7Eh, 80h-9Fh, E0h-FFh:
// the word at F990h:003Ah points just past the 420h bytes of the table.
inline constexpr FarPointer kRomFontPointer{0xF990, 0x003A};
inline constexpr uint16_t kRomFontTableOffset = 0x0100;
inline constexpr uint32_t kRomFontTableBytes = 0x420;

class Memory {
 public:
  static constexpr uint32_t kSize = 0x100000;
  // Program data is placed from here upwards; below lies the vector table and the BIOS area.
  static constexpr uint32_t kProgramDataStart = 0x10000;
  static constexpr uint32_t kProgramDataEnd = 0xA0000;

  Memory();
  // A copy holds the same bytes (a test compares the memory before and after a call).
  Memory(const Memory& other);
  Memory& operator=(const Memory& other);

  uint8_t read8(uint32_t linear) const {
    const uint32_t at = linear & (kSize - 1);
    return ready_[at / kPageBytes] ? bytes_[at] : 0;
  }
  void write8(uint32_t linear, uint8_t value) {
    const uint32_t at = linear & (kSize - 1);
    if (!ready_[at / kPageBytes]) {
      readyPage(at / kPageBytes);
    }
    bytes_[at] = value;
  }
  uint16_t read16(uint32_t linear) const;
  void write16(uint32_t linear, uint16_t value);

  // A view of length bytes at the pointer; the range must lie inside the address space.
  std::span<uint8_t> span(FarPointer at, std::size_t length);
  std::span<const uint8_t> span(FarPointer at, std::size_t length) const;
  bool contains(FarPointer at, std::size_t length) const;

  // Places a buffer of length bytes in program data, paragraph aligned and zeroed. Throws
  // std::length_error when program data is full (a fixed layout that cannot fit is a build fault).
  FarPointer allocate(std::size_t length);

  // Every byte zero and program data free again, as built, in the same block (a machine reset
  // for every fuzz input would otherwise free and allocate a megabyte each time).
  void clear();

 private:
  // The megabyte is cleared a page at a time, when a page is first written or viewed: a run
  // touches a few dozen of its 256 pages, and a batch builds a fresh machine for every image in
  // a block the C library hands back as the last one left it. Until then a page reads as zeros
  // and its bytes in the block are never looked at.
  static constexpr uint32_t kPageBytes = 0x1000;
  static constexpr uint32_t kPages = kSize / kPageBytes;
  void readyPage(uint32_t page) const;
  // Readies every page of a range of length bytes from linear (inside the address space).
  void readyRange(uint32_t linear, std::size_t length) const;

  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> bytes_;
  // Which pages hold their bytes in the block. Readying a page changes nothing anyone can see,
  // so a view of the memory for reading may ready the pages it shows.
  mutable std::bitset<kPages> ready_;
  uint32_t next_free_ = kProgramDataStart;
};

}  // namespace yomitas::platform
