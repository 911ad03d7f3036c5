/*
 * Checks the three entry points of UpdateConfiguration with tables and single cases. The host and
 * path rules are tested directly first, then read, which takes an optional dictionary and
 * lower-cases the host before applying the rule, and last url, which joins the two parts and
 * applies both rules without changing case. No state is shared between the tests, so they can run
 * in any order.
 */
#include "Quayfresh/Manifest/UpdateConfiguration.hpp"

#include <gtest/gtest.h>

namespace quayfresh {
namespace {

using vidoduro::json::Value;

// The last label takes what the 64-byte steps leave: 253 gives three full labels (192 bytes) and
// 61 letters, 254 gives 62. Both end in a valid label, so only the total length can separate them.
std::string labels(std::size_t totalBytes) {
  // Labels of 63 bytes joined by dots, ending in a letter label, exactly totalBytes long.
  std::string host;
  while (host.size() + 64 < totalBytes) host += std::string(63, 'a') + ".";
  host += std::string(totalBytes - host.size(), 'b');
  return host;
}

TEST(UpdateConfigurationRules, HostRule) {
  const struct {
    std::string host;
    bool valid;
  } cases[] = {
      {"alpha.beta", true},
      {"a--b.cd", true},
      {"alpha.b2", true},
      {"xn--bcher-kva.example", true},
      {labels(253), true},
      {labels(254), false},
      {std::string(63, 'a') + ".cd", true},
      {std::string(64, 'a') + ".cd", false},
      {"", false},
      {"alpha", false},
      {".alpha.beta", false},
      {"alpha.beta.", false},
      {"alpha..beta", false},
      {"-a.cd", false},
      {"a-.cd", false},
      {"alpha.123", false},
      {"127.0.0.1", false},
      {"alpha_beta.cd", false},
      {"Alpha.Beta", false},
      {"alpha.b\xc3\xa9", false},
      {"alpha.beta:443", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(UpdateConfiguration::isValidHost(c.host), c.valid);
  }
}

TEST(UpdateConfigurationRules, PathRule) {
  // One slash and 199 letters make 200 bytes, the longest path accepted; the case with one more
  // letter fails.
  const std::string longest = "/" + std::string(199, 'p');
  const struct {
    std::string path;
    bool valid;
  } cases[] = {
      {"/a/.hidden", true},
      {"/Updates/Manifest_1.txt", true},
      {longest, true},
      {longest + "p", false},
      {"/", false},
      {"/a/", false},
      {"/a//b", false},
      {"/a/../b", false},
      {"/a/b..c", false},
      {"a/b", false},
      {"/a b", false},
      {"/a%20b", false},
      {"/a?b", false},
      {"/a#b", false},
      {"/a:b", false},
      {"/~a", false},
      {"/\xc3\xa9", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // Names the failing row, since the loop reports the same source line for all of them.
    SCOPED_TRACE(c.path);
    EXPECT_EQ(UpdateConfiguration::isValidPath(c.path), c.valid);
  }
}

TEST(UpdateConfigurationRead, LowerCasesTheHostAndKeepsThePath) {
  Value info = Value::object();
  info.set("PelmoraUpdateHost", "Alpha.Beta").set("PelmoraUpdatePath", "/M/Manifest.txt");
  EXPECT_EQ(UpdateConfiguration::read(info), (UpdateConfiguration{"alpha.beta", "/M/Manifest.txt"}));
  // The same mixed-case text handed to the rule directly fails.
  EXPECT_FALSE(UpdateConfiguration::isValidHost("Alpha.Beta"));
  // url does not lower-case for its caller, so a host must already be in the form that read
  // returns.
  EXPECT_FALSE(UpdateConfiguration::url("Alpha.Beta", "/m").has_value());
}

TEST(UpdateConfigurationRead, RefusesMissingWrongTypedOrInvalidValues) {
  // A null argument leaves its key out, so "no host" tests an absent key and not a key holding
  // null.
  auto dictionary = [](Value host, Value path) {
    Value info = Value::object();
    if (!host.isNull()) info.set("PelmoraUpdateHost", std::move(host));
    if (!path.isNull()) info.set("PelmoraUpdatePath", std::move(path));
    return info;
  };
  const struct {
    const char* name;
    std::optional<Value> info;
  } cases[] = {
      {"no dictionary", std::nullopt},
      {"empty dictionary", Value::object()},
      {"no host", dictionary(nullptr, "/m.txt")},
      {"no path", dictionary("alpha.beta", nullptr)},
      {"host is a number", dictionary(12, "/m.txt")},
      {"path is a number", dictionary("alpha.beta", 12)},
      {"host invalid after lower-casing", dictionary("Alpha_Beta.cd", "/m.txt")},
      {"path invalid", dictionary("alpha.beta", "/m/")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(UpdateConfiguration::read(c.info).has_value());
  }
}

TEST(UpdateConfigurationURL, BuildsHttpsWithNothingElse) {
  EXPECT_EQ(UpdateConfiguration::url("alpha.beta", "/m/manifest.txt"), "https://alpha.beta/m/manifest.txt");
  // An invalid part gives no URL at all; the query is neither escaped nor cut off.
  EXPECT_FALSE(UpdateConfiguration::url("alpha.beta", "/m?x=1").has_value());
  EXPECT_FALSE(UpdateConfiguration::url("alpha", "/m").has_value());
}

}  // namespace
}  // namespace quayfresh
