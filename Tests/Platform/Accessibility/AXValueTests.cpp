/*
 * Checks conversions without any accessibility calls: file URLs to paths and back, and typed reads
 * that answer nothing when the stored type does not fit.
 */
#include <gtest/gtest.h>

#include "Platform/Accessibility/AXValue.hpp"

using platform::ax::Url;
using platform::ax::Value;

TEST(AXValue, FileUrlPaths) {
  struct Case {
    const char* url;
    std::optional<std::string> path;
  };
  // No path comes from a cut-off escape, an encoded NUL, a foreign host or another scheme. A
  // trailing slash is dropped except for the root, and a query is ignored.
  const Case cases[] = {
      {"file:///Applications/Mail.app/", "/Applications/Mail.app"},
      {"file://localhost/Applications/My%20App.app", "/Applications/My App.app"},
      {"file:///", "/"},
      {"file:///a%2", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file://server/share", std::nullopt},
      {"https://example.com/a", std::nullopt},
      {"file:///a/b?query", "/a/b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(Url{c.url}.filePath(), c.path);
  }
  EXPECT_EQ(Url::file("/Applications/My App.app").text, "file:///Applications/My%20App.app");
  EXPECT_EQ(Url::file("/Caf\u00E9 100%").filePath(), "/Caf\u00E9 100%");
}

TEST(AXValue, TypedReadsNeverMixBooleansAndNumbers) {
  EXPECT_EQ(Value(true).as<bool>(), true);
  EXPECT_FALSE(Value(true).as<std::int64_t>());
  EXPECT_FALSE(Value(1).as<bool>());
  // An integer may be read as a double, but 2.5 is not cut down to an integer.
  EXPECT_EQ(Value(3).as<double>(), 3.0);
  EXPECT_FALSE(Value(2.5).as<std::int64_t>());
  EXPECT_EQ(Value("text").as<std::string>(), "text");
  EXPECT_TRUE(Value().isEmpty());
}
