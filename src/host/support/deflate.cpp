#include "host/support/deflate.h"

#include <isa-l/igzip_lib.h>

#include <array>
#include <limits>
#include <memory>
#include <string>

#include "host/support/host_error.h"

namespace yomitas::host {
namespace {

// ID1 ID2, deflate, no flags, time 0, "fastest" (as zlib marks its level 1), made on Unix.
constexpr std::array<uint8_t, 10> kGzipHeader = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 4, 3};

// Room for any stream of n bytes: a deflater that cannot shrink them falls back to stored blocks
// of at most 65,535 bytes, 5 bytes of framing each, inside the widest framing (gzip's 18 bytes).
std::size_t storedBound(std::size_t n) {
  return n + 5 * (n / 65535 + 1) + 64;
}

void checkSize(uint64_t plain) {
  if (storedBound(plain) > std::numeric_limits<uint32_t>::max()) {
    throw HostError("a file of " + std::to_string(plain) + " bytes is too large to compress");
  }
}

// Appends plain's deflate stream to out (which may hold a header already), in the framing that
// `flag` names ISA-L writes (its header, if any, and its trailer). ISA-L counts in 32 bits.
void deflateInto(std::span<const uint8_t> plain, uint16_t flag, std::vector<uint8_t>& out) {
  checkSize(plain.size());
  // The level's working memory (hash tables and a token buffer, 280 KB) is left as allocated:
  // ISA-L clears the part of the hash table it uses at the start of each stream and writes the
  // tokens before it reads them, and clearing all of it here touched 70 pages for nothing.
  const std::unique_ptr<uint8_t[]> level(new uint8_t[ISAL_DEF_LVL1_DEFAULT]);
  // Written into a buffer left as it is allocated: clearing room for the stored bound would cost
  // more than a screen's whole stream.
  const std::size_t room = storedBound(plain.size());
  const std::unique_ptr<uint8_t[]> packed(new uint8_t[room]);
  // Zeroed first: the init leaves some fields as they were, and a stale one made the deflater
  // fall back to stored blocks.
  isal_zstream stream{};
  isal_deflate_stateless_init(&stream);
  stream.level = 1;
  stream.level_buf = level.get();
  stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
  stream.gzip_flag = flag;
  stream.end_of_stream = 1;
  stream.next_in = const_cast<uint8_t*>(plain.data());  // read only, whatever the type says
  stream.avail_in = static_cast<uint32_t>(plain.size());
  stream.next_out = packed.get();
  stream.avail_out = static_cast<uint32_t>(room);
  if (isal_deflate_stateless(&stream) != COMP_OK) {
    throw HostError("ISA-L could not compress " + std::to_string(plain.size()) + " bytes");
  }
  out.insert(out.end(), packed.get(), packed.get() + stream.total_out);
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

struct GzipStream::State {
  std::unique_ptr<uint8_t[]> level{new uint8_t[ISAL_DEF_LVL1_DEFAULT]};
  std::vector<uint8_t> packed = std::vector<uint8_t>(std::size_t{256} * 1024);
  isal_zstream stream{};
};

GzipStream::GzipStream(uint64_t total, Sink sink)
    : sink_(std::move(sink)), state_(std::make_unique<State>()) {
  checkSize(total);
  isal_zstream& stream = state_->stream;
  isal_deflate_init(&stream);
  stream.level = 1;
  stream.level_buf = state_->level.get();
  stream.level_buf_size = ISAL_DEF_LVL1_DEFAULT;
  stream.gzip_flag = IGZIP_GZIP_NO_HDR;
  sink_(kGzipHeader);
}

GzipStream::~GzipStream() = default;

void GzipStream::add(std::span<const uint8_t> plain) {
  run(plain, false);
}

void GzipStream::finish() {
  run({}, true);
}

void GzipStream::run(std::span<const uint8_t> plain, bool end) {
  isal_zstream& stream = state_->stream;
  stream.next_in = const_cast<uint8_t*>(plain.data());  // read only, whatever the type says
  stream.avail_in = static_cast<uint32_t>(plain.size());
  stream.end_of_stream = end ? 1 : 0;
  do {
    stream.next_out = state_->packed.data();
    stream.avail_out = static_cast<uint32_t>(state_->packed.size());
    if (isal_deflate(&stream) != COMP_OK) {
      throw HostError("ISA-L could not compress a stream");
    }
    const std::size_t made = state_->packed.size() - stream.avail_out;
    if (made > 0) {
      sink_(std::span(state_->packed.data(), made));
    }
  } while (stream.avail_in > 0 || (end && stream.internal_state.state != ZSTATE_END));
}

}  // namespace yomitas::host
