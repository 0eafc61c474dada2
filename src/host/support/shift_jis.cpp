#include "host/support/shift_jis.h"

#include <algorithm>
#include <array>

#include "host/support/host_error.h"
#include "platform/sjis.h"

namespace yomitas::host {
namespace {

// iconv_open's failure value.
const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// Runs one whole conversion; nothing on any error, so a partial character never leaks out.
std::optional<std::string> convert(iconv_t descriptor, std::string_view input) {
  iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
  std::string in(input);
  std::array<char, 16> out{};
  char* in_at = in.data();
  std::size_t in_left = in.size();
  char* out_at = out.data();
  std::size_t out_left = out.size();
  if (iconv(descriptor, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1) ||
      in_left != 0) {
    return std::nullopt;
  }
  if (iconv(descriptor, nullptr, nullptr, &out_at, &out_left) == static_cast<std::size_t>(-1)) {
    return std::nullopt;
  }
  return std::string(out.data(), static_cast<std::size_t>(out_at - out.data()));
}

}  // namespace

void appendUtf8(std::string& out, char32_t code_point) {
  const auto c = static_cast<uint32_t>(code_point);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::optional<std::u32string> decodeUtf8(std::string_view text, std::size_t& bad_at) {
  std::u32string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<uint8_t>(text[i]);
    int extra = 0;
    uint32_t c = 0;
    if (lead < 0x80) {
      c = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      c = lead & 0x07;
    } else {
      bad_at = i;
      return std::nullopt;
    }
    if (i + static_cast<std::size_t>(extra) >= text.size()) {
      bad_at = i;
      return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) {
        bad_at = i;
        return std::nullopt;
      }
      c = (c << 6) | (next & 0x3F);
    }
    static constexpr std::array<uint32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[static_cast<std::size_t>(extra)] || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF)) {
      bad_at = i;
      return std::nullopt;
    }
    out.push_back(static_cast<char32_t>(c));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

namespace {

constexpr std::string_view kReplacement = "\uFFFD";

// bytes read as Shift-JIS: ASCII as it is, half-width katakana, and the pairs the C library's
// CP932 table has. A byte that is none of those, or begins a pair the table has not, is U+FFFD
// with replace, and ends the reading without it.
std::optional<std::string> shiftJisText(std::string_view bytes, ShiftJisConverter& converter,
                                        bool replace) {
  std::string text;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto byte = static_cast<uint8_t>(bytes[k]);
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
      continue;
    }
    if (byte >= 0xA1 && byte <= 0xDF) {
      appendUtf8(text, U'\uFF61' + (byte - 0xA1));
      continue;
    }
    std::optional<std::string> pair;
    if (platform::isSjisLead(byte) && k + 1 < bytes.size()) {
      pair = converter.utf8For(byte, static_cast<uint8_t>(bytes[k + 1]));
    }
    if (pair) {
      text += *pair;
      ++k;
    } else if (replace) {
      text += kReplacement;
    } else {
      return std::nullopt;
    }
  }
  return text;
}

// The length of the UTF-8 sequence at the start of bytes, or 0 when none begins there.
std::size_t utf8SequenceAt(std::string_view bytes) {
  constexpr std::size_t kLongestSequence = 4;
  for (std::size_t length = 1; length <= std::min(kLongestSequence, bytes.size()); ++length) {
    std::size_t bad_at = 0;
    if (decodeUtf8(bytes.substr(0, length), bad_at)) {
      return length;
    }
  }
  return 0;
}

}  // namespace

std::string hostNameText(std::string_view bytes, ShiftJisConverter& converter) {
  std::size_t bad_at = 0;
  if (decodeUtf8(bytes, bad_at)) {
    return std::string(bytes);
  }
  if (auto text = shiftJisText(bytes, converter, false)) {
    return *std::move(text);
  }
  std::string text;
  while (!bytes.empty()) {
    const std::size_t length = utf8SequenceAt(bytes);
    if (length == 0) {
      text += kReplacement;
      bytes.remove_prefix(1);
    } else {
      text += bytes.substr(0, length);
      bytes.remove_prefix(length);
    }
  }
  return text;
}

std::string hostPathText(std::string_view bytes, ShiftJisConverter& converter) {
  std::string text;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = bytes.find('/', start);
    text += hostNameText(bytes.substr(start, slash - start), converter);
    if (slash == std::string_view::npos) {
      return text;
    }
    text.push_back('/');
    start = slash + 1;
  }
}

std::string dosNameText(std::string_view bytes, ShiftJisConverter& converter) {
  return *shiftJisText(bytes, converter, true);
}

ShiftJisConverter::ShiftJisConverter() = default;

iconv_t ShiftJisConverter::opened(iconv_t& descriptor, const char* to, const char* from) {
  if (descriptor == kNoDescriptor) {
    descriptor = iconv_open(to, from);
    if (descriptor == kNoDescriptor) {
      throw HostError("the C library has no CP932 (Shift-JIS) conversion (iconv)");
    }
  }
  return descriptor;
}

ShiftJisConverter::~ShiftJisConverter() {
  closeAll();
}

void ShiftJisConverter::closeAll() {
  if (to_sjis_ != kNoDescriptor) {
    iconv_close(to_sjis_);
    to_sjis_ = kNoDescriptor;
  }
  if (from_sjis_ != kNoDescriptor) {
    iconv_close(from_sjis_);
    from_sjis_ = kNoDescriptor;
  }
}

std::vector<uint8_t> ShiftJisConverter::bytesFor(char32_t code_point) {
  if (code_point >= 0x20 && code_point <= 0x7E) {
    return {static_cast<uint8_t>(code_point)};
  }
  if (code_point == U'\u00A5') {
    return {0x5C};  // the yen sign is the one-byte code the backslash key types
  }
  if (code_point == U'\u203E') {
    return {0x7E};
  }
  if (code_point >= U'\uFF61' && code_point <= U'\uFF9F') {
    return {static_cast<uint8_t>(0xA1 + (code_point - U'\uFF61'))};
  }
  std::string utf8;
  appendUtf8(utf8, code_point);
  const auto sjis = convert(opened(to_sjis_, "CP932", "UTF-8"), utf8);
  if (!sjis || sjis->size() != 2 || !platform::isSjisLead(static_cast<uint8_t>((*sjis)[0]))) {
    return {};
  }
  return {static_cast<uint8_t>((*sjis)[0]), static_cast<uint8_t>((*sjis)[1])};
}

std::optional<std::string> ShiftJisConverter::utf8For(uint8_t lead, uint8_t trail) {
  const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
  auto utf8 = convert(opened(from_sjis_, "UTF-8", "CP932"), pair);
  if (!utf8 || utf8->empty()) {
    return std::nullopt;
  }
  return utf8;
}

}  // namespace yomitas::host
