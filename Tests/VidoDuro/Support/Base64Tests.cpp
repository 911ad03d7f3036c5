#include "VidoDuro/Support/Base64.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vidoduro {
namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(Base64, MatchesTheStandardVectors) {
  struct Case {
    const char* plain;
    const char* encoded;
  };
  const Case cases[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain);
    EXPECT_EQ(base64::encode(bytesOf(c.plain)), c.encoded);
    auto decoded = base64::decode(c.encoded);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytesOf(c.plain));
  }
}

TEST(Base64, UsesPlusAndSlashForTheLastTwoDigits) {
  const Bytes high = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64::encode(high), "+/+/");
  EXPECT_EQ(base64::decode("+/+/"), high);
  const Bytes zeros = {0, 0, 0, 0};
  EXPECT_EQ(base64::encode(zeros), "AAAAAA==");
}

TEST(Base64, RoundTripsEveryByteAtEveryLength) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
  for (std::size_t length = 0; length <= all.size(); ++length) {
    SCOPED_TRACE(length);
    Bytes part(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(length));
    std::string text = base64::encode(part);
    EXPECT_EQ(text.size() % 4, 0u);
    auto decoded = base64::decode(text);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, part);
  }
}

TEST(Base64, RefusesTextsThatAreNotStrictStandardBase64) {
  const char* cases[] = {
      "Zg",          // padding missing
      "Zg=",         // padding short
      "Zm9",         // length not a multiple of 4
      "Zg===",       // too much padding
      "Z===",        // three padding characters
      "====",        // padding only
      "Zg==Zg==",    // padding in the middle
      "Z=g=",        // padding before a digit
      "Zm=v",        // padding before a digit
      "Zm9v\n",      // line break
      "Zm9v Zm9v",   // space
      " Zm9v",       // leading space
      "Zm9v\r\nYmFy",
      "Zm9-",        // URL-safe alphabet
      "Zm9_",
      "Zm9\x80",     // byte outside ASCII
      "Zh==",        // leftover bits not zero ('h' = 33 = 0b100001)
      "Zm9=",        // leftover bits not zero ('9' = 61)
      "Zm+=",        // leftover bits not zero ('+' = 62)
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64::decode(text).has_value());
  }
  // A zero byte inside the text (not at its end) is refused too.
  EXPECT_FALSE(base64::decode(std::string_view("Zm\0v", 4)).has_value());
}

}  // namespace
}  // namespace vidoduro
