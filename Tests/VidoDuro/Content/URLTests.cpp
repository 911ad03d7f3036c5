/*
 * Exercises URL::parse and absoluteString on complete, sparse, bracketed-host and malformed text.
 * Parsed components keep their letter case, and accepted text is expected back unchanged apart
 * from an empty port; refused text gives an empty result. SCOPED_TRACE names the input in each
 * loop, so a failure shows which string caused it.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Content/URL.hpp"

#include "VidoDuro/Content/ContentPrinters.hpp"

namespace vidoduro {
namespace {

TEST(URLParsing, SplitsTheComponents) {
  // The first '?' ends the path and the first '#' ends the query, so a later '?' in either part is
  // plain data.
  const auto url = URL::parse("HTTPS://me:pw@Host.example:8080/a/b;c?q=1&r=/x?#frag/?");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "HTTPS");
  EXPECT_EQ(url->user, "me");
  EXPECT_EQ(url->password, "pw");
  EXPECT_EQ(url->host, "Host.example");
  EXPECT_EQ(url->port, 8080);
  EXPECT_EQ(url->path, "/a/b;c");
  EXPECT_EQ(url->query, "q=1&r=/x?");
  EXPECT_EQ(url->fragment, "frag/?");
  EXPECT_EQ(url->absoluteString(), "HTTPS://me:pw@Host.example:8080/a/b;c?q=1&r=/x?#frag/?");

  const auto bare = URL::parse("mailto:someone@example.com");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->host);
  EXPECT_EQ(bare->path, "someone@example.com");

  // Empty and absent differ here: a bare '?' or '#' gives an empty string and is written back,
  // while a colon without digits gives no port and is dropped.
  const auto emptyParts = URL::parse("https://h:/?#");
  ASSERT_TRUE(emptyParts);
  EXPECT_FALSE(emptyParts->port);
  EXPECT_EQ(emptyParts->query, "");
  EXPECT_EQ(emptyParts->fragment, "");
  EXPECT_EQ(emptyParts->absoluteString(), "https://h/?#");

  const auto user = URL::parse("https://@h");
  ASSERT_TRUE(user);
  EXPECT_EQ(user->user, "");
  EXPECT_FALSE(user->password);
}

TEST(URLParsing, TakesIPLiterals) {
  for (const char* ok : {"http://[::]", "http://[::1]", "http://[1::]", "http://[1:2:3:4:5:6:7:8]", "http://[::ffff:10.0.0.1]",
                         "http://[1:2:3:4:5:6:1.2.3.4]", "http://[v7.fe80:x]", "http://[fe80::1:2]:81"}) {
    SCOPED_TRACE(ok);
    const auto url = URL::parse(ok);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), ok);
  }
  // Among these, 12345 has five hex digits, 256 does not fit a byte, 1.2.3 lacks a part, and a
  // second "::" would leave the group count ambiguous.
  for (const char* bad : {"http://[]", "http://[:1]", "http://[1:]", "http://[1::2::3]", "http://[12345::]", "http://[::1.2.3]",
                          "http://[::256.0.0.1]", "http://[g::]", "http://[::1]x", "http://[::1%25eth0]", "http://[v.x]"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(URL::parse(bad));
  }
}

TEST(URLParsing, RefusesMalformedText) {
  // The last two strings are invalid UTF-8: an overlong slash and an encoded surrogate.
  for (const char* bad : {"", "1http://x", "://x", "ht tp://x", "http", "http://x:65536", "http://x:1a", "http://a@b@c",
                          "http://x/%", "http://x/%4", "http://x/\\", "http://x/{}", "http://x#a#b", "http://x^y",
                          "http://x/\xC0\xAF", "http://x/\xED\xA0\x80"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(URL::parse(bad));
  }
  EXPECT_EQ(URL::parse("http://x:65535")->port, 65535);
}

}  // namespace
}  // namespace vidoduro
