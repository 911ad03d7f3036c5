/*
 * Tests how a helper decides whether a connecting program is one it may serve. A requirement text
 * is parsed and evaluated against a code identity, and that identity is looked up in a table by
 * the digest of the peer's executable. The identities under test start from one accepted identity
 * and are then changed. The last tests cover the JSON store the table is loaded from, including
 * the file and folder permissions under which loading is refused.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "Platform/IPC/IpcTestFolder.hpp"
#include "Quaymate/CodeRequirement.hpp"
#include "Quaymate/HelperTrust.hpp"

using namespace quaymate;

namespace {

// Uses the same team and identifier as pelmora(), so an unchanged pelmora() satisfies it and a
// refusal comes from what a test changed.
const std::string requirement =
    HelperTrust::storeAppRequirement("ZQ7TW3KX0B", "com.Orvell.Pelmora");

// Returned by value, so each caller may alter its copy without affecting the next case.
CodeIdentity pelmora() {
  CodeIdentity identity;
  identity.identifier = "com.Orvell.Pelmora";
  identity.teamIdentifier = "ZQ7TW3KX0B";
  identity.anchor = "apple generic";
  // The requirement accepts either of two leaf fields. This is the first; a case below swaps in
  // the other.
  identity.certificateFields = {"1.2.840.113635.100.6.1.9"};
  identity.entitlements["com.apple.application-identifier"] = {
      std::string("ZQ7TW3KX0B.com.Orvell.Pelmora")};
  // A boolean value, unlike the text above. The cases below rely on the two kinds never comparing
  // equal.
  identity.entitlements["com.apple.security.app-sandbox"] = {true};
  return identity;
}

// Equal fills give equal digests and different fills different ones, which is enough for table
// keys without hashing a real file.
platform::ipc::Digest digestOf(std::uint8_t fill) {
  platform::ipc::Digest digest{};
  digest.fill(fill);
  return digest;
}

}  // namespace

TEST(HelperTrust, StoreAppRequirementText) {
  // The whole text is compared because every clause matters. The parentheses keep the two
  // certificate alternatives together: either one still needs the anchor, the identifier and both
  // entitlements.
  EXPECT_EQ(
      requirement,
      "anchor apple generic and (certificate leaf[field.1.2.840.113635.100.6.1.9] exists or "
      "certificate "
      "leaf[field.1.2.840.113635.100.6.1.25.1] exists) and identifier \"com.Orvell.Pelmora\" and "
      "entitlement[\"com.apple.application-identifier\"] = \"ZQ7TW3KX0B.com.Orvell.Pelmora\" and "
      "entitlement[\"com.apple.security.app-sandbox\"] exists");
  // The application identifier is the team, a dot and the identifier. With an empty team the dot
  // stays, giving ".x".
  EXPECT_NE(HelperTrust::storeAppRequirement("", "x").find("= \".x\""), std::string::npos);
}

TEST(HelperTrust, RequirementAcceptsOnlyTheSignedSandboxedApp) {
  struct Case {
    const char* name;
    std::function<void(CodeIdentity&)> change;
    bool accepted;
  };
  // Each row changes one property of a fresh identity, so a refusal points at a single clause.
  // Anchor "apple" also meets "anchor apple generic"; the reverse does not hold, as the "anchor
  // apple" row of the next test shows.
  const Case cases[] = {
      {"the app", [](CodeIdentity&) {}, true},
      {"developer id field instead of app store",
       [](CodeIdentity& i) { i.certificateFields = {"1.2.840.113635.100.6.1.25.1"}; }, true},
      {"the maker's own anchor", [](CodeIdentity& i) { i.anchor = "apple"; }, true},
      {"no certificate field", [](CodeIdentity& i) { i.certificateFields.clear(); }, false},
      {"no anchor", [](CodeIdentity& i) { i.anchor.reset(); }, false},
      {"other anchor", [](CodeIdentity& i) { i.anchor = "self"; }, false},
      {"wrong identifier", [](CodeIdentity& i) { i.identifier = "com.Orvell.Other"; }, false},
      {"identifier differs in case", [](CodeIdentity& i) { i.identifier = "com.orvell.pelmora"; },
       false},
      {"missing sandbox entitlement",
       [](CodeIdentity& i) { i.entitlements.erase("com.apple.security.app-sandbox"); }, false},
      {"other team in the application identifier",
       [](CodeIdentity& i) {
         i.entitlements["com.apple.application-identifier"] = {
             std::string("AAAAAAAAAA.com.Orvell.Pelmora")};
       },
       false},
      {"application identifier not a text",
       [](CodeIdentity& i) { i.entitlements["com.apple.application-identifier"] = {true}; }, false},
  };
  const auto parsed = CodeRequirement::parse(requirement);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodeIdentity identity = pelmora();
    c.change(identity);
    EXPECT_EQ(parsed.isSatisfiedBy(identity), c.accepted);
  }
}

TEST(CodeRequirement, ClauseLogicAndSyntax) {
  CodeIdentity identity = pelmora();
  struct Case {
    const char* text;
    bool satisfied;
  };
  // Quotes and the equals sign are optional after identifier. In the fifth row (false or true) and
  // true gives true; in the sixth true and (false or false) gives false. A boolean entitlement
  // exists but does not equal the text "true", subject.OU is matched against the team identifier,
  // and leaf fields do not count for the root. The last row parses, with an escaped quote inside
  // the name, and simply matches nothing.
  const Case cases[] = {
      {"identifier com.Orvell.Pelmora", true},
      {"identifier = \"com.Orvell.Pelmora\"", true},
      {"identifier \"x\" or identifier \"com.Orvell.Pelmora\"", true},
      {"identifier \"x\" or identifier \"y\" and anchor apple generic", false},
      {"(identifier \"x\" or anchor apple generic) and identifier \"com.Orvell.Pelmora\"", true},
      {"identifier \"com.Orvell.Pelmora\" and (identifier \"x\" or identifier \"y\")", false},
      {"anchor apple", false},
      {"!anchor apple", true},
      {"entitlement[\"com.apple.security.app-sandbox\"] exists", true},
      {"entitlement[\"com.apple.security.network.client\"] exists", false},
      {"entitlement[\"com.apple.security.app-sandbox\"] = \"true\"", false},
      {"certificate leaf[subject.OU] = ZQ7TW3KX0B", true},
      {"certificate root[field.1.2.840.113635.100.6.1.9] exists", false},
      {"identifier \"com.\\\"Orvell\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CodeRequirement::parse(c.text).isSatisfiedBy(identity), c.satisfied);
  }
  // Malformed text has to throw rather than yield a requirement that might accept. That includes
  // the empty text, leftovers after a complete clause, and certificate fields that are not
  // supported.
  for (const char* bad :
       {"", "identifier", "anchor", "anchor google", "(identifier x", "identifier x)",
        "identifier x and", "entitlement[\"k\"]", "entitlement[\"k\" exists", "identifier \"open",
        "identifier x ; rm", "certificate leaf[issuer.CN] exists", "or identifier x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(CodeRequirement::parse(bad), RequirementSyntaxError);
  }
}

TEST(CodeRequirement, NestingIsLimitedWithAClearError) {
  const CodeIdentity identity = pelmora();
  // For example, nested(2, "(", ")") gives "((identifier com.Orvell.Pelmora))".
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "identifier com.Orvell.Pelmora";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The "!" check below needs an even limit, since an odd number of negations would turn its
  // result round. The error text checked further down spells out 64, so a new limit has to be
  // changed there too.
  const int limit = CodeRequirement::maxNesting;
  EXPECT_TRUE(CodeRequirement::parse(nested(limit, "(", ")")).isSatisfiedBy(identity));
  EXPECT_TRUE(
      CodeRequirement::parse(nested(limit, "!", "")).isSatisfiedBy(identity));  // an even count
  // Deep enough to overflow a recursive parser's stack.
  for (const auto& text :
       {nested(limit + 1, "(", ")"), nested(limit + 1, "!", ""), std::string(5000, '('),
        std::string(10000, '!'), nested(200, "!(", ")")}) {
    // Some of these texts are thousands of characters long, so the trace shows only the first 40.
    SCOPED_TRACE(text.substr(0, 40));
    try {
      CodeRequirement::parse(text);
      ADD_FAILURE() << "parsed";
    } catch (const RequirementSyntaxError& error) {
      // The runs of bare "(" and "!" also lack an operand. Expecting the nesting message shows
      // that the depth is checked on the way down, before the missing operand is noticed.
      EXPECT_NE(std::string(error.what()).find("nested more than 64 deep"), std::string::npos)
          << error.what();
    }
  }
}

TEST(HelperTrust, RefusedPeersFailBeforeAnyIdentityCounts) {
  IdentityTable table;
  table.add(digestOf(1), pelmora());
  CodeIdentity unsandboxed = pelmora();
  unsandboxed.entitlements.erase("com.apple.security.app-sandbox");
  table.add(digestOf(2), unsandboxed);
  const uid_t me = ::geteuid();
  struct Case {
    const char* name;
    uid_t uid;
    std::optional<platform::ipc::Digest> digest;
    std::string requirement;
    bool accepted;
  };
  // Every row after the first departs from it in one argument. Digest 3 was never added to the
  // table, and the unfinished requirement has to give false instead of letting the syntax error
  // escape.
  const Case cases[] = {
      {"the app", me, digestOf(1), requirement, true},
      {"another user", me + 1, digestOf(1), requirement, false},
      {"unknown or altered executable", me, digestOf(3), requirement, false},
      {"executable unreadable", me, std::nullopt, requirement, false},
      {"missing sandbox entitlement", me, digestOf(2), requirement, false},
      {"unreadable requirement", me, digestOf(1), "anchor apple generic and", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HelperTrust::satisfies(c.uid, c.digest, c.requirement, table), c.accepted);
  }
}

TEST(HelperTrust, PeerIsFoundByTheDigestOfItsExecutable) {
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // Both ends of the pair belong to this process, so the peer found is the test program itself and
  // its executable is /proc/self/exe.
  const auto peer = platform::ipc::PeerProcess::ofSocket(fds[0]);
  ASSERT_TRUE(peer);
  IdentityTable table;
  // The user already matches here, but with an empty table there is no identity to judge, so the
  // peer is refused.
  EXPECT_FALSE(HelperTrust::peer(*peer, requirement, table));
  table.add(*platform::ipc::sha256OfPath("/proc/self/exe"), pelmora());
  EXPECT_TRUE(HelperTrust::peer(*peer, requirement, table));
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(TrustStore, ReadsEntriesAndRefusesFilesOthersMayChange) {
  ipctest::TempFolder folder;
  const auto digest = *platform::ipc::sha256OfPath("/proc/self/exe");
  const std::string path = folder.path + "/trust.json";
  {
    std::ofstream out(path);
    out << "{\"clients\":[" << TrustStore::entryJson(digest, pelmora()) << "]}";
  }
  ::chmod(path.c_str(), 0600);
  const auto table = TrustStore::load(path);
  // Comparing the whole identity proves that entryJson and load agree on every field compared,
  // entitlement kinds included.
  EXPECT_EQ(table.identity(digest), pelmora());
  EXPECT_FALSE(table.identity(digestOf(9)));

  ::chmod(path.c_str(), 0620);
  // Mode 0620 lets the group write and 0602 lets others write; either one alone is enough for
  // refusal.
  EXPECT_THROW(TrustStore::load(path), TrustStoreError);
  ::chmod(path.c_str(), 0602);
  EXPECT_THROW(TrustStore::load(path), TrustStoreError);
  EXPECT_THROW(TrustStore::load(folder.path + "/missing.json"), TrustStoreError);
  // The file goes back to 0600 first, so that the link is the only reason left to refuse.
  const std::string link = folder.path + "/link.json";
  ::chmod(path.c_str(), 0600);
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  EXPECT_THROW(TrustStore::load(link), TrustStoreError);

  // The right file in a folder others may write: another user could have put it there.
  for (const mode_t mode : {0770, 0757, 01777}) {
    SCOPED_TRACE(mode);
    // The mode is printed in decimal: 0770 gives a folder named "shared504". The sticky 01777
    // shows that the sticky bit does not excuse a folder others can write.
    const std::string shared = folder.path + "/shared" + std::to_string(mode);
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // mkdir's mode is cut by the umask, for example 0770 to 0750 under 022, so the mode is set
    // explicitly afterwards.
    ASSERT_EQ(::chmod(shared.c_str(), mode), 0);
    std::filesystem::copy_file(path, shared + "/trust.json");
    ::chmod((shared + "/trust.json").c_str(), 0600);
    try {
      TrustStore::load(shared + "/trust.json");
      ADD_FAILURE() << "a store in a shared folder was read";
    } catch (const TrustStoreError& error) {
      EXPECT_EQ(std::string(error.what()),
                "the trust store's folder may be changed by another user: " + shared);
    }
    // Same file, same folder, only the mode differs: this shows that the refusal above came from
    // the write permission.
    ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
    EXPECT_EQ(TrustStore::load(shared + "/trust.json").size(), 1u) << "readable by others is fine";
  }

  // A wrong root type, a bad or missing digest, a wrong type for clients and text that is not JSON
  // all surface as the one error type a caller has to catch.
  for (const char* bad :
       {"[]", "{\"clients\":[{\"sha256\":\"zz\",\"identifier\":\"a\"}]}",
        "{\"clients\":[{\"identifier\":\"a\"}]}", "{\"clients\":{}}", "not json"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(TrustStore::parse(bad), TrustStoreError);
  }
}

TEST(TrustStore, DefaultPathFollowsTheEnvironment) {
  ::setenv("QUAYMATE_TRUST_STORE", "/tmp/elsewhere.json", 1);
  EXPECT_EQ(TrustStore::defaultPath(), "/tmp/elsewhere.json");
  ::unsetenv("QUAYMATE_TRUST_STORE");
  // The variable is gone now and stays unset for later tests in this process. The folder part may
  // depend on the machine, so only the file name is checked.
  const auto path = TrustStore::defaultPath();
  EXPECT_NE(path.find("/quaymate-trust.json"), std::string::npos);
}
