// The compressed streams the host writes, both made by ISA-L's deflate at its fastest level: a
// zlib stream (a PNG's image data: the screen dumps' and the exported counts', a TIFF strip) and a
// gzip member (a .nii.gz file). ISA-L deflates them several times faster than zlib's fastest
// level, into a stream no larger, and the files still decode with any inflater.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace yomitas::host {

// The zlib framing (RFC 1950): its two-byte header, the deflate stream and the Adler-32 of the
// plain bytes.
std::vector<uint8_t> zlibStream(std::span<const uint8_t> plain);

// One gzip member (RFC 1952): a header with no name and time 0, so that the bytes do not depend
// on when they were made; the deflate stream; the CRC-32 and the size of the plain bytes.
std::vector<uint8_t> gzipMember(std::span<const uint8_t> plain);

}  // namespace yomitas::host
