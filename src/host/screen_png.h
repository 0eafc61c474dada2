// The screen dumps' PNG, encoded in memory for speed: the composite has at most 24 colours (16
// palette entries and the 8 text colours), so it is stored as 8-bit palette indices, each row
// unfiltered and deflated at the fastest level. That keeps a dump near a millisecond where
// libpng's default of trying every filter on 3-byte RGB rows cost about ten times as much; the
// files are a little larger and read back to the same pixels.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace yomitas::host {

// The PNG file's bytes for width x height pixels of 0x00RRGGBB, rows from the top. A picture of
// more than 256 colours is stored as RGB instead.
std::string encodeScreenPng(std::span<const uint32_t> pixels, int width, int height);

}  // namespace yomitas::host
