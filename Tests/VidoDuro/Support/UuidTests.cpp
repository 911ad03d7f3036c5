/*
 * Checks an identity type through its public surface: reading and writing text, random and
 * name-based creation, ordering, hashing and streaming. Parsing returns an optional, so a refused
 * text shows up as an empty result. Either letter case is read but upper case is written, so a
 * round trip through text can change the spelling while the sixteen bytes stay the same. The tests
 * share no state and can run in any order.
 */
#include "VidoDuro/Support/Uuid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

namespace vidoduro {
namespace {

TEST(UuidText, ParsesEitherCaseAndWritesUpperCase) {
  struct Case {
    const char* text;
    const char* written;
  };
  const Case cases[] = {
      {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {"e621E1f8-C36c-495A-93fC-0c247A3E6e5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
      {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto uuid = Uuid::parse(c.text);
    ASSERT_TRUE(uuid.has_value());
    EXPECT_EQ(uuid->text(), c.written);
  }
}

TEST(UuidText, ParsesBytesInTextOrder) {
  auto uuid = Uuid::parse("00112233-4455-6677-8899-AABBCCDDEEFF");
  ASSERT_TRUE(uuid.has_value());
  const std::array<std::uint8_t, 16> expected = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                                 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  EXPECT_EQ(uuid->bytes, expected);
  EXPECT_EQ(Uuid::fromBytes(expected), *uuid);
}

// A length check alone cannot refuse all of these. The leading-space text gives up its last digit
// and the plus-sign text its first, so both still have 36 characters.
TEST(UuidText, RefusesMalformedTexts) {
  const char* cases[] = {
      "",
      "E621E1F8C36C495A93FC0C247A3E6E5F",        // no hyphens
      "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",  // braces
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5",     // one digit short
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5F0",   // one digit long
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",    // not hex
      "E621E1F-8C36C-495A-93FC-0C247A3E6E5F",    // hyphen misplaced
      "E621E1F8-C36C-495A-93FC 0C247A3E6E5F",    // space for a hyphen
      " E621E1F8-C36C-495A-93FC-0C247A3E6E5",    // leading space
      "E621E1F8-C36C-495A-93FC-0C247A3E6E5F ",   // trailing space
      "E621E1F8--36C-495A-93FC-0C247A3E6E5F",    // hyphen in a digit place
      "+621E1F8-C36C-495A-93FC-0C247A3E6E5F",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(Uuid::parse(text).has_value());
  }
}

TEST(UuidRandom, IsVersion4WithVariantAndDistinct) {
  std::unordered_set<Uuid> seen;
  for (int i = 0; i < 200; ++i) {
    Uuid uuid = Uuid::random();
    // The version is the high half of byte 6, and the variant is the top two bits of byte 8, which
    // must be 10. In text, byte 6 starts at index 14, after eight digits, a hyphen, four digits
    // and a hyphen.
    EXPECT_EQ(uuid.bytes[6] >> 4, 4);
    EXPECT_EQ(uuid.bytes[8] & 0xC0, 0x80);
    EXPECT_EQ(uuid.text()[14], '4');
    EXPECT_TRUE(seen.insert(uuid).second);
    EXPECT_EQ(Uuid::parse(uuid.text()), uuid);
  }
}

// The first 16 digest bytes are kept and two of them are altered. For "abc", byte 6 goes from 0xCF
// to 0x8F to carry the version, and byte 8 from 0x41 to 0x81 because its top two bits become 10.
TEST(UuidNameBased, IsTruncatedSha256WithVersion8) {
  // SHA-256("abc") = ba7816bf8f01cfea414140de5dae2223..., SHA-256("") = e3b0c44298fc1c149afbf4c8996fb924...
  EXPECT_EQ(Uuid::nameBased("abc").text(), "BA7816BF-8F01-8FEA-8141-40DE5DAE2223");
  EXPECT_EQ(Uuid::nameBased("").text(), "E3B0C442-98FC-8C14-9AFB-F4C8996FB924");
  const std::vector<std::uint8_t> bytes = {'a', 'b', 'c'};
  EXPECT_EQ(Uuid::nameBased(bytes), Uuid::nameBased("abc"));
  // Bytes after a zero byte count.
  const std::vector<std::uint8_t> withZero = {'a', 0, 'b'};
  EXPECT_NE(Uuid::nameBased(withZero), Uuid::nameBased("a"));
  EXPECT_NE(Uuid::nameBased("abd"), Uuid::nameBased("abc"));
}

TEST(UuidOrder, FollowsBytesAndUpperCaseText) {
  const char* sorted[] = {
      "00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000001",
      "0000000A-0000-0000-0000-000000000000", "7FFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF",
      "80000000-0000-0000-0000-000000000000", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFE",
  };
  for (std::size_t i = 0; i + 1 < std::size(sorted); ++i) {
    SCOPED_TRACE(sorted[i]);
    Uuid a = *Uuid::parse(sorted[i]);
    Uuid b = *Uuid::parse(sorted[i + 1]);
    // The step from 7F to 80 holds only if bytes compare as unsigned. Text gives the same order
    // because ASCII puts 0-9 before A-F and the hyphens stand at fixed places.
    EXPECT_LT(a, b);
    EXPECT_LT(a.text(), b.text());
  }
  EXPECT_TRUE(Uuid{}.isNil());
  EXPECT_FALSE(Uuid::parse(sorted[1])->isNil());
}

TEST(UuidHash, SpreadsIdentitiesThatDifferInOneByte) {
  std::set<std::size_t> hashes;
  for (int position = 0; position < 16; ++position) {
    // Starts at 1 because 0 would repeat the nil identity at every position. Three values at 16
    // positions plus nil make 49 identities, and a single collision makes the set smaller.
    for (int value = 1; value < 4; ++value) {
      Uuid uuid;
      uuid.bytes[position] = static_cast<std::uint8_t>(value);
      hashes.insert(std::hash<Uuid>{}(uuid));
    }
  }
  hashes.insert(std::hash<Uuid>{}(Uuid{}));
  EXPECT_EQ(hashes.size(), 16u * 3 + 1);
}

TEST(UuidText, StreamsAsText) {
  std::ostringstream out;
  out << *Uuid::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
  EXPECT_EQ(out.str(), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
}

}  // namespace
}  // namespace vidoduro
