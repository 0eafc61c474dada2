// DICOM UIDs under the 2.25 root made from names: a version-5 (SHA-1, name-based) UUID of a name
// written as one decimal integer. The same name always gives the same UID. A name is built of
// pieces, each after its length, so that no two different lists of pieces make the same name.
#pragma once

#include <nettle/sha1.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace yomitas::exporting {

using Uuid = std::array<uint8_t, 16>;

// The version-5 UUID of name within name_space, and within this program's own name space.
Uuid nameBasedUuid(const Uuid& name_space, std::span<const uint8_t> name);
Uuid nameBasedUuid(std::span<const uint8_t> name);

// "2.25." and the UUID read as a 128-bit unsigned integer, most significant byte first.
std::string uuidUid(const Uuid& uuid);

// A name in this program's name space, hashed as its pieces are added: a kind ("instance",
// "series"...) first, so that names of different kinds stay apart.
class UidName {
 public:
  explicit UidName(std::string_view kind);

  UidName& add(std::string_view text);
  UidName& add(std::span<const uint8_t> bytes);
  // A piece of length bytes given in parts, which together name what add would of the whole:
  // beginPiece, then addToPiece until length bytes have come.
  UidName& beginPiece(std::size_t length);
  UidName& addToPiece(std::span<const uint8_t> bytes);

  Uuid uuid() const;
  std::string uid() const { return uuidUid(uuid()); }

 private:
  sha1_ctx context_{};
};

}  // namespace yomitas::exporting
