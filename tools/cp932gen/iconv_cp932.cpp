// Each conversion starts from a fresh shift state and must read all its input, so that nothing
// of one character leaks into the next.
#include "iconv_cp932.h"

#include <array>
#include <stdexcept>

namespace yomitas::cp932gen {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

iconv_t open(const char* to, const char* from) {
  const iconv_t converter = iconv_open(to, from);
  if (converter == kNoConverter) {
    throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  }
  return converter;
}

// The output of one whole conversion, or nothing when iconv fails or leaves input unread.
template <std::size_t kOutBytes>
std::optional<std::string> run(iconv_t converter, std::string input) {
  std::array<char, kOutBytes> out{};
  char* in_at = input.data();
  char* out_at = out.data();
  std::size_t in_left = input.size();
  std::size_t out_left = out.size();
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  if (iconv(converter, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0 ||
      iconv(converter, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(out.data(), out.size() - out_left);
}

}  // namespace

IconvCp932::IconvCp932() : from_cp932_(open("UTF-32LE", "CP932")), to_cp932_(kNoConverter) {
  try {
    to_cp932_ = open("CP932", "UTF-32LE");
  } catch (...) {
    iconv_close(from_cp932_);
    throw;
  }
}

IconvCp932::~IconvCp932() {
  iconv_close(from_cp932_);
  iconv_close(to_cp932_);
}

std::optional<char32_t> IconvCp932::decode(std::string_view bytes) {
  const auto utf32 = run<16>(from_cp932_, std::string(bytes));
  if (!utf32 || utf32->size() != 4) {
    return std::nullopt;
  }
  char32_t c = 0;
  for (std::size_t k = 4; k-- > 0;) {
    c = c << 8 | static_cast<unsigned char>((*utf32)[k]);
  }
  return c;
}

std::optional<std::string> IconvCp932::encode(char32_t code_point) {
  std::string utf32(4, '\0');
  for (std::size_t k = 0; k < 4; ++k) {
    utf32[k] = static_cast<char>(code_point >> (8 * k) & 0xFF);
  }
  return run<16>(to_cp932_, utf32);
}

}  // namespace yomitas::cp932gen
