// The compressed streams inflated again by zlib, which checks their framing as it reads: the zlib
// header and Adler-32, the gzip header, CRC-32 and size. Counts that deflate well and bytes that
// cannot shrink at all (which must still fit, as stored blocks) give back what went in.
#include "host/support/deflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace yomitas::host {
namespace {

constexpr int kZlibWindow = 15;
constexpr int kGzipWindow = 15 + 16;

// The plain bytes, or none when zlib finds the stream faulty or bytes left after its end.
std::optional<std::vector<uint8_t>> inflated(const std::vector<uint8_t>& packed, int window,
                                             std::size_t plain_size) {
  z_stream stream{};
  if (inflateInit2(&stream, window) != Z_OK) {
    return std::nullopt;
  }
  std::vector<uint8_t> plain(plain_size + 1);
  stream.next_in = const_cast<Bytef*>(packed.data());
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = plain.data();
  stream.avail_out = static_cast<uInt>(plain.size());
  const int status = inflate(&stream, Z_FINISH);
  const bool whole = status == Z_STREAM_END && stream.avail_in == 0;
  plain.resize(stream.total_out);
  inflateEnd(&stream);
  return whole ? std::optional(plain) : std::nullopt;
}

struct Input {
  const char* name;
  std::vector<uint8_t> bytes;
};

// 256 x 256 counts as images hold them: a ramp with a seed of its own.
std::vector<uint8_t> countsImage(int seed = 0) {
  std::vector<uint8_t> image(65536);
  for (std::size_t k = 0; k < image.size(); ++k) {
    image[k] =
        static_cast<uint8_t>((k % 256 + 2 * (k / 256) + static_cast<std::size_t>(seed)) % 251);
  }
  return image;
}

std::vector<Input> inputs() {
  const auto corner = countsImage();
  std::vector<uint8_t> stack;
  for (int seed = 0; seed < 3; ++seed) {
    const auto frame = countsImage(seed);
    stack.insert(stack.end(), frame.begin(), frame.end());
  }
  // More than one stored block's worth, none of it repeating.
  std::mt19937 noise(7);
  std::vector<uint8_t> random(3 * 65536 + 1);
  for (uint8_t& byte : random) {
    byte = static_cast<uint8_t>(noise());
  }
  return {{"empty", {}},
          {"one image", {corner.begin(), corner.end()}},
          {"a stack of three", stack},
          {"zeros", std::vector<uint8_t>(65536, 0)},
          {"random", random}};
}

TEST(Deflate, ZlibStreamAndGzipMemberInflateToTheirInput) {
  for (const Input& input : inputs()) {
    SCOPED_TRACE(input.name);
    const std::vector<uint8_t> zlib = zlibStream(input.bytes);
    EXPECT_EQ(inflated(zlib, kZlibWindow, input.bytes.size()), input.bytes);
    const std::vector<uint8_t> gzip = gzipMember(input.bytes);
    EXPECT_EQ(inflated(gzip, kGzipWindow, input.bytes.size()), input.bytes);
    // No name, no time: the same bytes whenever they are made.
    ASSERT_GE(gzip.size(), 10U);
    EXPECT_EQ(std::vector<uint8_t>(gzip.begin(), gzip.begin() + 10),
              (std::vector<uint8_t>{0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 4, 3}));
  }
}

TEST(Deflate, CountsShrink) {
  const auto image = countsImage();
  const std::vector<uint8_t> plain(image.begin(), image.end());
  EXPECT_LT(zlibStream(plain).size(), plain.size() / 2);
  EXPECT_LT(gzipMember(plain).size(), plain.size() / 2);
}

}  // namespace
}  // namespace yomitas::host
