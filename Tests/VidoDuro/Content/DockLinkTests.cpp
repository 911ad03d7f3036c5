#include <gtest/gtest.h>

#include <string>

#include "VidoDuro/Content/DockLink.hpp"

#include "VidoDuro/Content/ContentPrinters.hpp"

namespace vidoduro {
namespace {

std::optional<std::string> stored(std::string_view typed) {
  const auto url = DockLink::url(typed);
  return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

std::string label(std::size_t n) { return std::string(n, 'a'); }

TEST(DockLinkParsing, AcceptsWebAddressesAndStoresTheirAbsoluteText) {
  const struct {
    std::string typed;
    const char* stored;
  } cases[] = {
      {"example.com", "https://example.com"},
      {"  example.com/docs/a?b=c#d \n", "https://example.com/docs/a?b=c#d"},
      {"\texample.com\r\n", "https://example.com"},
      {"localhost", "https://localhost"},
      {"LocalHost:8080", "https://LocalHost:8080"},
      {"localhost:8080/admin", "https://localhost:8080/admin"},
      {"example.com:443", "https://example.com:443"},
      {"http://example.com", "http://example.com"},
      {"HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path"},
      {"https://sub.example.co.uk:8443/a/b?x=1&y=2#frag", "https://sub.example.co.uk:8443/a/b?x=1&y=2#frag"},
      {"https://192.168.1.10/", "https://192.168.1.10/"},
      {"https://[::1]:8080/", "https://[::1]:8080/"},
      {"https://[2001:db8::7]", "https://[2001:db8::7]"},
      {"https://b\xC3\xBC" "cher.de/caf\xC3\xA9", "https://b\xC3\xBC" "cher.de/caf\xC3\xA9"},
      {"https://example.com/a%20b", "https://example.com/a%20b"},
      {"xn--bcher-kva.de", "https://xn--bcher-kva.de"},
      {"a-b.c-d.e", "https://a-b.c-d.e"},
      {"\xE3\x80\x80" "example.com", "https://example.com"},  // ideographic space trimmed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(stored(c.typed), c.stored);
  }
}

TEST(DockLinkParsing, RefusesWhatIsNoWebAddress) {
  const std::string cases[] = {
      "",
      "   \n",
      "intranet",                     // a single label other than localhost
      "mailto:someone@example.com",   // another scheme without "//"
      "ftp://example.com",            // another scheme with "//"
      "javascript://example.com/%0Aalert(1)",
      "file:///etc/passwd",
      "https:example.com",            // scheme and colon straight before the host
      "example.com:",                 // a bare colon
      "example.com:http",             // letters after the colon
      "https://user@example.com",     // credentials are never stored
      "https://user:secret@example.com/",
      "user:secret@example.com",
      "https://@example.com",
      "exa mple.com",
      "example.com/a b",
      "example.com/\ttab",
      "example.com/\x7F",
      "-example.com",
      "example-.com",
      "example..com",
      "example.com.",
      "exa_mple.com",
      "https://",
      "https:///path",
      "https://example.com:99999",
      "https://example.com/%zz",
      "https://exa%41mple.com",
      "https://[::1",
      "https://[1:2:3:4:5:6:7:8:9]",
      "https://example.com/\xE2\x80\xAE" "evil",  // a bidirectional override inside
      "https://example.com/\xC2\xA0x",            // a no-break space inside
      "https://example.com/\xFF",                 // not UTF-8
      "https://example.com/a\"b",
      "https://example.com/<script>",
  };
  for (const auto& typed : cases) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(stored(typed), std::nullopt);
  }
}

TEST(DockLinkParsing, CountsTheLimitAfterTrimmingAndBeforeTheScheme) {
  const std::string prefix = "example.com/";
  const std::string longest = prefix + std::string(DockLink::maxLength - prefix.size(), 'a');
  EXPECT_EQ(stored("  " + longest + "\n"), "https://" + longest);
  EXPECT_EQ(stored(longest + "a"), std::nullopt);
}

TEST(DockLinkParsing, LimitsLabelsAndHosts) {
  EXPECT_TRUE(stored(label(63) + ".com"));
  EXPECT_FALSE(stored(label(64) + ".com"));
  const std::string host253 = label(63) + "." + label(63) + "." + label(63) + "." + label(61);
  ASSERT_EQ(host253.size(), 253u);
  EXPECT_TRUE(stored(host253));
  EXPECT_FALSE(stored(host253 + "a"));
  // Labels count characters, not bytes: 63 two-byte letters still pass.
  std::string wide;
  for (int i = 0; i < 63; ++i) wide += "\xC3\xA9";
  EXPECT_TRUE(stored(wide + ".fr"));
}

TEST(DockLinkValidity, IsTrueOnlyForTheStoredForm) {
  EXPECT_TRUE(DockLink::isValid("https://example.com/x"));
  EXPECT_TRUE(DockLink::isValid("HTTP://Example.com"));
  EXPECT_FALSE(DockLink::isValid("example.com/x"));  // parses, but is not its own absolute text
  EXPECT_FALSE(DockLink::isValid(" https://example.com"));
  EXPECT_FALSE(DockLink::isValid("https://example.com:080"));  // comes back as :80
  EXPECT_FALSE(DockLink::isValid(std::optional<std::string>()));
  EXPECT_TRUE(DockLink::isValid(std::optional<std::string>("https://localhost")));
}

TEST(DockLinkPresentation, DerivesTitleMonogramAndColourFromTheHost) {
  const struct {
    const char* typed;
    const char* title;
    const char* monogram;
  } cases[] = {
      {"https://www.GitHub.com/x", "github.com", "G"},
      {"https://www.www.example.com", "www.example.com", "W"},
      {"https://9gag.com", "9gag.com", "9"},
      {"https://stra\xC3\x9F" "e.de", "stra\xC3\x9F" "e.de", "S"},
      {"https://\xC3\x9F" "x.de", "\xC3\x9F" "x.de", "SS"},  // upper-casing gives two letters
      {"https://[::1]", "[::1]", "1"},
      {"https://localhost", "localhost", "L"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto url = DockLink::url(c.typed);
    ASSERT_TRUE(url);
    EXPECT_EQ(DockLink::displayName(*url), c.title);
    EXPECT_EQ(DockLink::monogram(*url), c.monogram);
  }
  URL noLetters{.scheme = "https", .host = std::string("--.--")};
  EXPECT_EQ(DockLink::monogram(noLetters), "#");
}

TEST(DockLinkPresentation, ColourIndexIsTheFnvHashOfTheTitle) {
  URL empty{.scheme = "https", .host = std::string()};
  EXPECT_EQ(DockLink::colorIndex(empty, 8), 5);  // the offset basis modulo 8
  URL abc{.scheme = "https", .host = std::string("ABC")};
  EXPECT_EQ(DockLink::colorIndex(abc, 8), 3);
  EXPECT_EQ(DockLink::colorIndex(abc, 0), 0);
  EXPECT_EQ(DockLink::colorIndex(abc, -4), 0);
  const auto a = DockLink::url("https://www.example.com");
  const auto b = DockLink::url("example.com/other/page");
  EXPECT_EQ(DockLink::colorIndex(*a, 12), DockLink::colorIndex(*b, 12));
  EXPECT_LT(DockLink::colorIndex(*a, 12), 12);
  EXPECT_EQ(DockLink::colorIndex(*a, 1), 0);
}

}  // namespace
}  // namespace vidoduro
