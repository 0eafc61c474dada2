// The compressed streams the host writes, both made by ISA-L's deflate at its fastest level: a
// zlib stream (a PNG's image data: the screen dumps' and the exported counts', a TIFF strip) and a
// gzip member (a .nii.gz file). ISA-L deflates them several times faster than zlib's fastest
// level, into a stream no larger, and the files still decode with any inflater.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace yomitas::host {

// The zlib framing (RFC 1950): its two-byte header, the deflate stream and the Adler-32 of the
// plain bytes.
std::vector<uint8_t> zlibStream(std::span<const uint8_t> plain);

// One gzip member (RFC 1952): a header with no name and time 0, so that the bytes do not depend
// on when they were made; the deflate stream; the CRC-32 and the size of the plain bytes.
std::vector<uint8_t> gzipMember(std::span<const uint8_t> plain);

// A gzip member made a piece at a time, for plain bytes too many to hold at once: the same
// framing as gzipMember's and the same level of ISA-L's deflate, run as a stream. Its blocks fall
// otherwise than the one-call deflate's, so its bytes are not gzipMember's for the same plain
// bytes, though both decode to them. Each compressed piece goes to the sink as it is made.
class GzipStream {
 public:
  using Sink = std::function<void(std::span<const uint8_t> packed)>;
  // Throws HostError when more than total plain bytes would be too many to compress (as for
  // gzipMember).
  GzipStream(uint64_t total, Sink sink);
  ~GzipStream();
  GzipStream(const GzipStream&) = delete;
  GzipStream& operator=(const GzipStream&) = delete;

  void add(std::span<const uint8_t> plain);
  // The last of the stream and the trailer; nothing may be added after.
  void finish();

 private:
  struct State;
  void run(std::span<const uint8_t> plain, bool end);

  Sink sink_;
  std::unique_ptr<State> state_;
};

}  // namespace yomitas::host
