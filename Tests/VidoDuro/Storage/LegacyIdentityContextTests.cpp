/*
 * Checks how documents that lack IDs get stable ones and how strictly stored tabs are read.
 * Name-based IDs hash a source URL together with a decoding path, so reading one file twice gives
 * equal IDs. LegacyIdentityContext hands such IDs out, records them under the field they fill and
 * later reports the ones still in use. Decoding reaches it, or a DecodeLedger, through the
 * json::Context passed with the document root. Inside the tabs part a missing ID is an error
 * instead of a gap to fill.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/PathKey.hpp"
#include "VidoDuro/Storage/StoredOwnTabs.hpp"
#include "VidoDuro/Storage/StoredTab.hpp"
#include "VidoDuro/Storage/StoredTabSet.hpp"

namespace vidoduro {
namespace {

// The parse result is dereferenced unchecked, so pass only text that URL::parse accepts.
URL url(std::string_view text) { return *URL::parse(text); }

// Tests the version nibble in byte 6 and the two variant bits in byte 8. In
// 9F24E1F9-12FF-8C4C-B359-2195A2820203 these bytes are 8C and B3, and both mask to 80.
bool isVersion8(const Uuid& id) {
  return (id.bytes[6] & 0xF0) == 0x80 && (id.bytes[8] & 0xC0) == 0x80;
}

TEST(DeterministicIdentity, SameSourceAndPathGiveTheSameIdentity) {
  const URL file = url("file:///Users/u/Pelmora/settings.json");
  const Uuid a = SettingsReader::deterministicID(file, "decode:docks[0]");
  EXPECT_EQ(a, SettingsReader::deterministicID(file, "decode:docks[0]"));
  EXPECT_TRUE(isVersion8(a));
  EXPECT_NE(a, SettingsReader::deterministicID(file, "decode:docks[1]"));
  EXPECT_NE(a, SettingsReader::deterministicID(url("file:///Users/u/Pelmora/other.json"),
                                               "decode:docks[0]"));
  EXPECT_NE(a, SettingsReader::deterministicID(SettingsReader::unboundSource(), "decode:docks[0]"));
  // Other spellings of the same file.
  EXPECT_EQ(a, SettingsReader::deterministicID(url("file:///Users/u/./x/../Pelmora/settings.json"),
                                               "decode:docks[0]"));
  // %75 is the letter u, so percent escapes have to be decoded before hashing.
  EXPECT_EQ(a, SettingsReader::deterministicID(url("file:///Users/%75/Pelmora/settings.json"),
                                               "decode:docks[0]"));
  EXPECT_EQ(a, SettingsReader::deterministicID(
                   url("file://localhost/Users/u/Pelmora/settings.json"), "decode:docks[0]"));
  // Doubled and trailing slashes have to collapse as well, or one file would yield several IDs.
  EXPECT_EQ(a, SettingsReader::deterministicID(url("file:///Users/u//Pelmora/settings.json/"),
                                               "decode:docks[0]"));
}

// Literal results catch a change of the hash input that comparing two calls would miss. Such a
// change would give an unchanged document new IDs.
TEST(DeterministicIdentity, KnownDigests) {
  // SHA-256 of the namespace, the source and the path, computed apart from this code.
  EXPECT_EQ(SettingsReader::deterministicID(SettingsReader::unboundSource(), "k").text(),
            "9F24E1F9-12FF-8C4C-B359-2195A2820203");
  EXPECT_EQ(SettingsReader::deterministicID(url("file:///Users/u/Pelmora/settings.json"),
                                            "decode:docks[0]")
                .text(),
            "AFD8FC58-A174-8D4C-94B2-AFC72EB4D763");
}

// Joined without their lengths, both pairs below would read pelmora:abc and hash alike.
TEST(DeterministicIdentity, DigestCoversNamespaceLengthsAndTexts) {
  // Length prefixes keep ("ab", "c") apart from ("a", "bc").
  EXPECT_NE(SettingsReader::deterministicID(url("pelmora:ab"), "c"),
            SettingsReader::deterministicID(url("pelmora:a"), "bc"));
  // The byte layout: namespace, NUL, then each text with its 64-bit big-endian length.
  std::vector<std::uint8_t> name;
  const std::string ns = "pelmora-tabs-v4";
  name.insert(name.end(), ns.begin(), ns.end());
  name.push_back(0);
  for (std::string_view part :
       {std::string_view("pelmora-unbound:settings"), std::string_view("k")}) {
    // Writes the most significant byte first; the cast keeps the low eight bits of each shift. The
    // 24 characters of the source become seven zero bytes and hexadecimal 18, the single k seven
    // zero bytes and 01.
    for (int shift = 56; shift >= 0; shift -= 8)
      name.push_back(static_cast<std::uint8_t>(part.size() >> shift));
    name.insert(name.end(), part.begin(), part.end());
  }
  EXPECT_EQ(SettingsReader::deterministicID(SettingsReader::unboundSource(), "k"),
            Uuid::nameBased(name));
}

TEST(LegacyIdentity, MissingIDsAreRecordedUnderTheirField) {
  // The zero-width space is removed from the name. Its escape takes exactly four digits, so the c
  // after it stays a letter.
  LegacyIdentityContext context(url("file:///s.json"), "Do\u200Bck");
  EXPECT_EQ(context.defaultTabName, "Dock");
  // An empty path stands for the top level, so its field is recorded as id without a leading dot.
  const Uuid top = context.missingID("");
  const Uuid dock = context.missingID("docks[0]");
  EXPECT_EQ(dock, SettingsReader::deterministicID(context.sourceURL, "decode:docks[0]"));
  ASSERT_EQ(context.supplied.size(), 2u);
  EXPECT_EQ(context.supplied[0], (std::pair<std::string, Uuid>{"id", top}));
  EXPECT_EQ(context.supplied[1], (std::pair<std::string, Uuid>{"docks[0].id", dock}));

  context.repairs.push_back(SettingsReadIssue{"docks[1].id", "repeated", 0});
  // Supplied IDs are reported only if the given set holds them, which leaves out the top one.
  // Repairs follow unfiltered, so docks[1].id appears although the set does not hold its ID.
  const auto audit = context.audit(std::set<Uuid>{dock});  // the top entry was dropped later
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[0],
            (SettingsReadIssue{"docks[0].id", "missing ID supplied deterministically", 0}));
  EXPECT_EQ(audit[1].path, "docks[1].id");
}

// The candidate is derived from the path, and while it is in use a counter is appended: no suffix
// first, then #1, then #2. The same used set thus gives the same replacement again.
TEST(LegacyIdentity, ReplacementsAvoidUsedIdentities) {
  const LegacyIdentityContext context(url("file:///s.json"), "Dock");
  const Uuid first = SettingsReader::deterministicID(context.sourceURL, "docks[2]#repeated-id");
  const Uuid second = SettingsReader::deterministicID(context.sourceURL, "docks[2]#repeated-id#1");
  const Uuid third = SettingsReader::deterministicID(context.sourceURL, "docks[2]#repeated-id#2");
  EXPECT_EQ(context.replacementID("docks[2]", {}), first);
  EXPECT_EQ(context.replacementID("docks[2]", {first}), second);
  EXPECT_EQ(context.replacementID("docks[2]", {first, second}), third);
}

TEST(LegacyIdentity, LegacySetsHaveFreshPlaceholders) {
  // The name is longer than a tab name may be: of the 250 characters 200 remain below.
  LegacyIdentityContext context(url("file:///s.json"), std::string(250, 'x'));
  DockLayout layout;
  layout.items.push_back(DockItem::trash());
  const DockTabSet a = context.legacySet(layout);
  const DockTabSet b = context.legacySet(DockLayout{});
  // Both the set ID and the primary tab ID of a legacy set are noted as placeholders.
  EXPECT_EQ(context.placeholders, (std::set<Uuid>{a.id, a.primaryTabID, b.id, b.primaryTabID}));
  ASSERT_EQ(a.tabs.size(), 1u);
  EXPECT_EQ(a.tabs[0].id, a.primaryTabID);
  EXPECT_EQ(a.tabs[0].name.size(), 200u);
  EXPECT_EQ(a.tabs[0].layout, layout);
  EXPECT_EQ(a.tabs[0].contentRevision, 0u);
  EXPECT_EQ(a.tabs[0].runningApps, RunningAppsChoice::inherit);
}

TEST(LegacyIdentity, CanonicalPaths) {
  // The shared tabs and a dock's own tabs are canonical; a dock's plain items and the root are
  // not.
  EXPECT_TRUE(LegacyIdentityContext::isCanonical({"docks", 0, "ownTabs", "set"}));
  EXPECT_TRUE(LegacyIdentityContext::isCanonical({"sharedTabs", "tabs", 2}));
  EXPECT_FALSE(LegacyIdentityContext::isCanonical({"docks", 0, "items", 5}));
  EXPECT_FALSE(LegacyIdentityContext::isCanonical({}));
  EXPECT_EQ(PathKey("a.b").key(), CodingKey("a.b"));
  // Keys are names only, so an integer yields no PathKey.
  EXPECT_FALSE(PathKey::fromInt(3));
}

TEST(LegacyIdentity, TilesWithoutIDsGetDeterministicIDsFromTheContext) {
  // Shared ownership lets the test inspect what was supplied after decoding has used the context.
  auto identities = std::make_shared<LegacyIdentityContext>(url("file:///s.json"), "Dock");
  const json::Context context = LegacyIdentityContext::makeContext(identities);
  const auto doc = json::Document::parse(R"({"items":[{"kind":"trash"}]})");
  const auto root = doc.root(&context);
  const DockLayout layout = root.decode<DockLayout>();
  ASSERT_EQ(layout.items.size(), 1u);
  // The decoder's position, items[0], serves as the path that missingID hashes.
  EXPECT_EQ(layout.items[0].id,
            SettingsReader::deterministicID(identities->sourceURL, "decode:items[0]"));
  EXPECT_EQ(identities->supplied.at(0).first, "items[0].id");

  // Inside the tabs part an entry without its ID stays a fault of the document.
  const auto canonical = json::Document::parse(R"({"sharedTabs":{"items":[{"kind":"trash"}]}})");
  const auto top = canonical.root(&context);
  const auto shared = top.nested("sharedTabs");
  EXPECT_THROW(shared.decode<DockLayout>(), CanonicalStructureError);
  // The error leaves no record behind; the one entry is still that of the first document.
  EXPECT_EQ(identities->supplied.size(), 1u);
}

TEST(LegacyIdentity, AuditOfADocumentCountsDocksAndTilesStillPresent) {
  LegacyIdentityContext context(url("file:///s.json"), "Dock");
  DockSettings settings;
  settings.sharedTabs.tabs[0].layout.items.push_back(DockItem{
      .id = context.missingID("sharedTabs.tabs[0].layout.items[0]"), .kind = DockItemKind::trash});
  // The label m is no position in the document. The audit matches by ID and repeats the recorded
  // path, so this group member is reported as m.id.
  DockItem member{.id = context.missingID("m"), .kind = DockItemKind::app, .path = "/A.app"};
  // The group's own random ID did not come from the context, so it adds no entry.
  settings.sharedTabs.tabs[0].layout.items.push_back(DockItem{
      .id = Uuid::random(), .kind = DockItemKind::group, .members = std::vector<DockItem>{member}});
  // This ID is never placed in the settings, so the audit leaves it out.
  context.missingID("dropped");
  const auto audit = context.audit(settings);
  ASSERT_EQ(audit.size(), 2u);
  EXPECT_EQ(audit[0].path, "sharedTabs.tabs[0].layout.items[0].id");
  EXPECT_EQ(audit[1].path, "m.id");
}

// The ledger must stay declared before the context, whose initializer uses it: members are
// initialized in declaration order.
struct LedgerRead {
  std::shared_ptr<DecodeLedger> ledger = std::make_shared<DecodeLedger>();
  json::Context context = DecodeLedger::makeContext(ledger);
};

// The colour is a raw JSON fragment set right after the layout, so it must be empty or begin with
// a comma. Doubled braces in the format are literal ones.
std::string storedTab(std::string_view colour, std::string_view layout = R"({"items":[]})") {
  return fmt::format(
      R"({{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","name":"T","runningApps":"inherit","contentRevision":1,"layout":{}{}}})",
      layout, colour);
}

TEST(StoredTabReading, UnknownColourBecomesNoColourWithAnIssue) {
  LedgerRead read;
  // The raw string leaves the escape to the JSON parser, which makes it a control character. The
  // issue quotes the name without it.
  const auto doc = json::Document::parse(
      fmt::format(R"({{"sharedTabs":{{"tabs":[{}]}}}})", storedTab(R"(,"color":"magenta\u0007")")));
  const auto root = doc.root(&read.context);
  const auto shared = root.nested("sharedTabs");
  const auto tabs = shared.nested("tabs");
  std::vector<StoredTab> decoded = tabs.decode<std::vector<StoredTab>>();
  EXPECT_EQ(decoded.at(0).value.color, std::nullopt);
  ASSERT_EQ(read.ledger->issues().size(), 1u);
  EXPECT_EQ(read.ledger->issues()[0],
            (SettingsReadIssue{"sharedTabs.tabs[0].color",
                               "unknown colour \"magenta\" is shown as no colour", 0}));
  // Only the colour is lost; the tab is kept and does not count as dropped.
  EXPECT_EQ(read.ledger->dropped(), 0);

  // An absent colour and a null one both mean no colour and raise no issue.
  for (const char* colour : {"", R"(,"color":null)"}) {
    LedgerRead quiet;
    EXPECT_EQ(json::decode<StoredTab>(storedTab(colour), &quiet.context).value.color, std::nullopt);
    EXPECT_TRUE(quiet.ledger->issues().empty());
  }
  EXPECT_EQ(json::decode<StoredTab>(storedTab(R"(,"color":"gray")")).value.color, TabColor::gray);
  // A colour that is not text is an error, unlike an unknown name.
  EXPECT_THROW(json::decode<StoredTab>(storedTab(R"(,"color":3)")), DecodingError);
  // Long colour texts are quoted clipped.
  LedgerRead clipped;
  json::decode<StoredTab>(storedTab(fmt::format(R"(,"color":"{}")", std::string(60, 'z'))),
                          &clipped.context);
  // Of the 60 letters only 40 are quoted.
  EXPECT_EQ(clipped.ledger->issues().at(0).reason,
            "unknown colour \"" + std::string(40, 'z') + "\" is shown as no colour");
}

TEST(StoredTabReading, StoredLayoutNeedsItsEntryList) {
  // An absent list and a null one are refused alike, so a damaged layout cannot pass for an empty
  // one.
  for (const char* layout : {"{}", R"({"items":null})"}) {
    SCOPED_TRACE(layout);
    try {
      json::decode<StoredTabSet>(fmt::format(
          R"({{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","primaryTabID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","tabs":[{}]}})",
          storedTab("", layout)));
      ADD_FAILURE();
    } catch (const CanonicalStructureError& e) {
      // The set is the root of this document, so the path starts at tabs.
      EXPECT_EQ(e.path, "tabs[0].layout.items");
      EXPECT_EQ(e.reason, "a stored tab needs its entry list");
    }
  }
}

TEST(StoredOwnTabsReading, States) {
  EXPECT_EQ(json::decode<StoredOwnTabs>(R"({"state":"uninitialized"})").value,
            OwnTabs::uninitialized());
  try {
    // The presence of the key counts, not its value: even null is refused.
    json::decode<StoredOwnTabs>(R"({"state":"uninitialized","set":null})");
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.path(), "set");
    EXPECT_EQ(e.debugDescription, "uninitialized has no set");
  }
  try {
    // An initialized state without its set is an error, not an empty set.
    json::decode<StoredOwnTabs>(R"({"state":"initialized"})");
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind, DecodingError::Kind::keyNotFound);
  }
  const auto own = json::decode<StoredOwnTabs>(fmt::format(
      R"({{"state":"initialized","set":{{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","primaryTabID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","tabs":[{}]}}}})",
      storedTab(R"(,"color":"teal")")));
  ASSERT_TRUE(own.value.isInitialized());
  EXPECT_EQ(own.value.set()->tabs.at(0).color, TabColor::teal);
}

}  // namespace
}  // namespace vidoduro
