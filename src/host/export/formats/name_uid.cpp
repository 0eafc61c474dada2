#include "host/export/formats/name_uid.h"

#include <nettle/sha1.h>

#include <algorithm>

namespace yomitas::exporting {
namespace {

// This program's name space for its UUIDs, chosen once; changing it changes every UID it makes.
constexpr Uuid kNameSpace = {0x5f, 0x0e, 0x3a, 0x2c, 0x9b, 0x1d, 0x4c, 0x6e,
                             0x8a, 0x47, 0x3d, 0x2b, 0x1e, 0x9c, 0x7f, 0x60};

// The pieces of a name joined with NUL bytes between them, so that ("ab", "c") and ("a", "bc")
// stay apart.
class NameBuilder {
 public:
  explicit NameBuilder(std::string_view kind) { add(kind); }
  NameBuilder& add(std::string_view text) {
    return add(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  }
  NameBuilder& add(std::span<const uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    bytes_.push_back(0);
    return *this;
  }
  std::string uid() const { return uuidUid(nameBasedUuid(bytes_)); }

 private:
  std::vector<uint8_t> bytes_;
};

std::string_view fileName(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

Uuid nameBasedUuid(std::span<const uint8_t> name) {
  return nameBasedUuid(kNameSpace, name);
}

Uuid nameBasedUuid(const Uuid& name_space, std::span<const uint8_t> name) {
  sha1_ctx context;
  sha1_init(&context);
  sha1_update(&context, name_space.size(), name_space.data());
  sha1_update(&context, name.size(), name.data());
  std::array<uint8_t, SHA1_DIGEST_SIZE> digest{};
  sha1_digest(&context, digest.size(), digest.data());
  Uuid uuid{};
  std::copy_n(digest.begin(), uuid.size(), uuid.begin());
  uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x50);  // version 5
  uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);  // the RFC 4122 variant
  return uuid;
}

std::string uuidUid(const Uuid& uuid) {
  // Long division of the 128-bit number by ten, one byte at a time, gathering the remainders.
  Uuid rest = uuid;
  std::string digits;
  bool zero = false;
  while (!zero) {
    unsigned remainder = 0;
    zero = true;
    for (uint8_t& byte : rest) {
      const unsigned value = remainder * 256 + byte;
      byte = static_cast<uint8_t>(value / 10);
      remainder = value % 10;
      zero = zero && byte == 0;
    }
    digits.push_back(static_cast<char>('0' + remainder));
  }
  std::reverse(digits.begin(), digits.end());
  return "2.25." + digits;
}

std::string instanceUid(const SourceImage& image) {
  return NameBuilder("instance")
      .add(image.folder)
      .add(fileName(image.path))
      .add(image.samples)
      .uid();
}

std::string stackInstanceUid(std::string_view folder, std::span<const SourceImage> frames) {
  NameBuilder name("stack");
  name.add(folder);
  for (const SourceImage& frame : frames) {
    name.add(fileName(frame.path)).add(frame.samples);
  }
  return name.uid();
}

std::string seriesUid(std::string_view folder) {
  return NameBuilder("series").add(folder).uid();
}

std::string studyUid(std::span<const std::string> folders) {
  NameBuilder name("study");
  for (const std::string& folder : folders) {
    name.add(folder);
  }
  return name.uid();
}

}  // namespace yomitas::exporting
