#include "host/export/formats/name_uid.h"

#include <algorithm>

namespace yomitas::exporting {
namespace {

// This program's name space for its UUIDs, chosen once; changing it changes every UID it makes.
constexpr Uuid kNameSpace = {0x5f, 0x0e, 0x3a, 0x2c, 0x9b, 0x1d, 0x4c, 0x6e,
                             0x8a, 0x47, 0x3d, 0x2b, 0x1e, 0x9c, 0x7f, 0x60};

// The UUID's version (5, name-based with SHA-1) and RFC 4122's variant set in digest's bytes.
Uuid versionFive(std::span<const uint8_t, SHA1_DIGEST_SIZE> digest) {
  Uuid uuid{};
  std::copy_n(digest.begin(), uuid.size(), uuid.begin());
  uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x50);
  uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
  return uuid;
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
  return versionFive(digest);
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

UidName::UidName(std::string_view kind) {
  sha1_init(&context_);
  sha1_update(&context_, kNameSpace.size(), kNameSpace.data());
  add(kind);
}

UidName& UidName::add(std::string_view text) {
  return add(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

UidName& UidName::add(std::span<const uint8_t> bytes) {
  return beginPiece(bytes.size()).addToPiece(bytes);
}

UidName& UidName::beginPiece(std::size_t length) {
  std::array<uint8_t, 8> bytes{};
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    bytes[k] = static_cast<uint8_t>((uint64_t{length} >> (8 * k)) & 0xFF);
  }
  sha1_update(&context_, bytes.size(), bytes.data());
  return *this;
}

UidName& UidName::addToPiece(std::span<const uint8_t> bytes) {
  sha1_update(&context_, bytes.size(), bytes.data());
  return *this;
}

Uuid UidName::uuid() const {
  sha1_ctx context = context_;  // the name may grow further after its UUID is taken
  std::array<uint8_t, SHA1_DIGEST_SIZE> digest{};
  sha1_digest(&context, digest.size(), digest.data());
  return versionFive(digest);
}

}  // namespace yomitas::exporting
