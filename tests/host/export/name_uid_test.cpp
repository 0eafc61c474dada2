// Name-based UIDs: RFC 4122's version-5 UUIDs (checked against a published one), written under
// 2.25 as one integer, stable for the same name and different for a different one.
#include "host/export/formats/name_uid.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <span>
#include <string>
#include <vector>

namespace yomitas::exporting {
namespace {

std::span<const uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Python's uuid documentation: uuid5(NAMESPACE_DNS, 'python.org') is
// 886313e1-3b8a-5372-9b90-0c9aee199e5d; and Python's uuid5(NAMESPACE_URL, 'http://example.com/')
// is 0a300ee9-f9e4-5697-a51a-efc7fafaba67, whose SHA-1 has neither the version nor the variant
// bits already (2697 e51a).
TEST(NameUid, VersionFiveUuidsMatchPythonsUuid5) {
  const Uuid dns = {0x6b, 0xa7, 0xb8, 0x10, 0x9d, 0xad, 0x11, 0xd1,
                    0x80, 0xb4, 0x00, 0xc0, 0x4f, 0xd4, 0x30, 0xc8};
  const Uuid expected = {0x88, 0x63, 0x13, 0xe1, 0x3b, 0x8a, 0x53, 0x72,
                         0x9b, 0x90, 0x0c, 0x9a, 0xee, 0x19, 0x9e, 0x5d};
  EXPECT_EQ(nameBasedUuid(dns, bytesOf("python.org")), expected);
  Uuid url = dns;
  url[3] = 0x11;
  const Uuid example = {0x0a, 0x30, 0x0e, 0xe9, 0xf9, 0xe4, 0x56, 0x97,
                        0xa5, 0x1a, 0xef, 0xc7, 0xfa, 0xfa, 0xba, 0x67};
  EXPECT_EQ(nameBasedUuid(url, bytesOf("http://example.com/")), example);
}

TEST(NameUid, UuidIsWrittenAsOneDecimalInteger) {
  Uuid zero{};
  Uuid one{};
  one[15] = 1;
  Uuid all{};
  all.fill(0xFF);
  Uuid high{};
  high[0] = 1;  // 2^120
  EXPECT_EQ(uuidUid(zero), "2.25.0");
  EXPECT_EQ(uuidUid(one), "2.25.1");
  EXPECT_EQ(uuidUid(all), "2.25.340282366920938463463374607431768211455");
  EXPECT_EQ(uuidUid(high), "2.25.1329227995784915872903807060280344576");
}

// A name's pieces each count: the same pieces give the same UID, and pieces split otherwise, of
// another kind or in another order give another.
TEST(NameUid, TheSamePiecesGiveTheSameUidAndAnyOtherPiecesAnother) {
  const auto uid = [](std::string_view kind, std::vector<std::string_view> pieces) {
    UidName name(kind);
    for (const std::string_view piece : pieces) {
      name.add(piece);
    }
    return name.uid();
  };
  const std::string first = uid("series", {"a", "bc"});
  EXPECT_TRUE(std::regex_match(first, std::regex("2\\.25\\.[1-9][0-9]*"))) << first;
  EXPECT_LE(first.size(), 64U);
  EXPECT_EQ(uid("series", {"a", "bc"}), first);
  EXPECT_NE(uid("series", {"ab", "c"}), first);
  EXPECT_NE(uid("series", {"bc", "a"}), first);
  EXPECT_NE(uid("study", {"a", "bc"}), first);
  EXPECT_NE(uid("series", {"a", "bc", ""}), first);
  // A UUID taken does not end the name: it goes on growing.
  UidName growing("series");
  growing.add("a");
  const std::string part = growing.uid();
  EXPECT_EQ(growing.add("bc").uid(), first);
  EXPECT_NE(part, first);
  // A piece given in parts is the piece whole.
  const auto bytes = [](std::string_view text) {
    return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  UidName parts("series");
  parts.add("a").beginPiece(2).addToPiece(bytes("b")).addToPiece(bytes("c"));
  EXPECT_EQ(parts.uid(), first);
}

}  // namespace
}  // namespace yomitas::exporting
