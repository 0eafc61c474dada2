#include "host/export/formats/deflate.h"

#include <isa-l/igzip_lib.h>

#include <array>
#include <limits>
#include <string>

#include "host/export/formats/export_error.h"

namespace yomitas::exporting {
namespace {

// ID1 ID2, deflate, no flags, time 0, "fastest" (as zlib marks its level 1), made on Unix.
constexpr std::array<uint8_t, 10> kGzipHeader = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 4, 3};

// Room for any stream of n bytes: a deflater that cannot shrink them falls back to stored blocks
// of at most 65,535 bytes, 5 bytes of framing each, inside the widest framing (gzip's 18 bytes).
std::size_t storedBound(std::size_t n) {
  return n + 5 * (n / 65535 + 1) + 64;
}

// Appends plain's deflate stream to out (which may hold a header already), in the framing that
// `flag` names ISA-L writes (its header, if any, and its trailer). ISA-L counts in 32 bits.
void deflateInto(std::span<const uint8_t> plain, uint16_t flag, std::vector<uint8_t>& out) {
  if (storedBound(plain.size()) > std::numeric_limits<uint32_t>::max()) {
    throw ExportError("a file of " + std::to_string(plain.size()) +
                      " bytes is too large to compress");
  }
  std::vector<uint8_t> level(ISAL_DEF_LVL1_DEFAULT);
  const std::size_t from = out.size();
  out.resize(from + storedBound(plain.size()));
  // Zeroed first: the init leaves some fields as they were, and a stale one made the deflater
  // fall back to stored blocks.
  isal_zstream stream{};
  isal_deflate_stateless_init(&stream);
  stream.level = 1;
  stream.level_buf = level.data();
  stream.level_buf_size = static_cast<uint32_t>(level.size());
  stream.gzip_flag = flag;
  stream.end_of_stream = 1;
  stream.next_in = const_cast<uint8_t*>(plain.data());  // read only, whatever the type says
  stream.avail_in = static_cast<uint32_t>(plain.size());
  stream.next_out = out.data() + from;
  stream.avail_out = static_cast<uint32_t>(out.size() - from);
  if (isal_deflate_stateless(&stream) != COMP_OK) {
    throw ExportError("ISA-L could not compress " + std::to_string(plain.size()) + " bytes");
  }
  out.resize(from + stream.total_out);
}

}  // namespace

std::vector<uint8_t> zlibStream(std::span<const uint8_t> plain) {
  std::vector<uint8_t> out;
  deflateInto(plain, IGZIP_ZLIB, out);
  return out;
}

std::vector<uint8_t> gzipMember(std::span<const uint8_t> plain) {
  std::vector<uint8_t> out(kGzipHeader.begin(), kGzipHeader.end());
  deflateInto(plain, IGZIP_GZIP_NO_HDR, out);
  return out;
}

}  // namespace yomitas::exporting
