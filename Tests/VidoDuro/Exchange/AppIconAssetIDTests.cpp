/*
 * Checks the form of asset ids, 64 lower-case hex digits, and that an id made from bytes is their
 * SHA-256 digest written in that form.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VidoDuro/Exchange/AppIconAssetID.hpp"

namespace vidoduro {
namespace {

// Lengths one short and one over, upper case, a letter just past f and a trailing space are each
// refused, so near misses are covered on every side.
TEST(AppIconAssetID, CanonicalIsSixtyFourLowerCaseHexDigits) {
  const std::string good(64, 'a');
  const struct {
    std::string text;
    bool canonical;
  } cases[] = {
      {good, true},
      {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", true},
      {std::string(63, 'a'), false},
      {std::string(65, 'a'), false},
      {"0123456789ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef", false},
      {std::string(63, 'a') + "g", false},
      {std::string(63, 'a') + " ", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(AppIconAssetID::isCanonical(c.text), c.canonical);
  }
}

// The digests of "abc" and of no bytes at all are well-known SHA-256 values, so they check the
// hash independently of this code. Empty input still has an id.
TEST(AppIconAssetID, ContentIDIsTheSha256OfTheBytes) {
  const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
  EXPECT_EQ(AppIconAssetID::contentID(abc),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(AppIconAssetID::contentID({}),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_TRUE(AppIconAssetID::isCanonical(AppIconAssetID::contentID(abc)));
}

}  // namespace
}  // namespace vidoduro
