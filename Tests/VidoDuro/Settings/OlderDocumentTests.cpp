/*
 * Reads settings JSON written in earlier forms and checks the document that results, together with
 * the report of what was changed on the way. Most tests go through decodeAt, which supplies a
 * source URL and a tab name and returns settings, audit, capacity and dropped count; decodeBare
 * decodes the same text without a context, where IDs are fresh and errors are not collected. The
 * source URL matters because replacement IDs are derived from it, which makes repeated reads of
 * one file agree. Audit entries are compared word for word and name positions in the file, not in
 * the repaired result.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Settings/SettingsTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace settingstest;

// The source is part of the result: supplied IDs are derived from it, so two calls agree only for
// the same file. "General" names the tab that is made for a list stored without tabs.
SettingsReader::DecodedDocument decodeAt(const std::string& bytes,
                                         const std::string& source = "file:///u/settings.json") {
  return SettingsReader::decodeDocument(bytes, *URL::parse(source), "General");
}

// Without a context: the reader's own fallbacks (no deterministic identities).
DockSettings decodeBare(const std::string& bytes) { return json::decode<DockSettings>(bytes); }

// Doubled braces are how fmt writes a literal brace. The path goes into the JSON unescaped, so it
// must not contain quotes, backslashes or control characters.
std::string olderItem(int id, const std::string& path) {
  return fmt::format("{{\"id\":\"{}\",\"kind\":\"app\",\"path\":\"{}\"}}", uuid(id).text(), path);
}

TEST(OlderDocuments, AnEmptyObjectIsAnOlderDocumentAtItsDefaults) {
  const DockSettings withContext = decodeAt("{}").settings;
  EXPECT_TRUE(withContext.docks.empty());
  ASSERT_EQ(withContext.sharedTabs.tabs.size(), 1u);
  EXPECT_EQ(withContext.sharedTabs.tabs[0].name, "General");
  EXPECT_EQ(withContext.iconSize, 52);
  // Without a context the tab name falls back to "Dock". The version is 5 although the text states
  // none.
  const DockSettings bare = decodeBare("{}");
  EXPECT_EQ(bare.sharedTabs.tabs[0].name, "Dock");
  EXPECT_EQ(bare.version, 5);
}

TEST(OlderDocuments, DisplayEntriesBecomeDocksWithTheirOwnLists) {
  // Entries "a" and "b" share display D0, so the order among them and the choice of the display
  // name both depend on the entry key. Just D0 has a stored layout.
  const std::string bytes =
      "{\"displays\":{\"main\":{\"uuid\":\"D1\"},\"b\":{\"uuid\":\"D0\",\"name\":\"Left\","
      "\"edge\":\"left\",\"enabled\":false},\"a\":{\"uuid\":\"D0\",\"name\":\"Other\"}},"
      "\"displayLayouts\":{\"D0\":{\"items\":[" +
      olderItem(100, "/Applications/A.app") + "]}},\"iconSize\":70}";
  for (const bool individual : {false, true}) {
    SCOPED_TRACE(individual);
    std::string text = bytes;
    // Position 1 is directly behind the opening brace, so the mode becomes the first key of the
    // object.
    if (individual) text.insert(1, "\"mode\":\"individual\",");
    const DockSettings s = decodeAt(text).settings;
    ASSERT_EQ(s.docks.size(), 3u);
    // Ordered by display key, then entry key: a (D0), b (D0), main (D1).
    EXPECT_EQ(s.docks[0].displayUUID, "D0");
    EXPECT_EQ(s.docks[0].edge, DockEdge::bottom);
    EXPECT_EQ(s.docks[2].displayUUID, "D1");
    EXPECT_TRUE(s.docks[2].enabled);
    EXPECT_EQ(s.docks[2].alignment, DockAlignment::center);
    // The own lists are built in either mode; the mode decides solely whether a dock uses them.
    // Switching a dock to its own items later thus finds the old list.
    for (const DockConfig& d : s.docks) {
      EXPECT_EQ(d.usesOwnItems, individual);
      ASSERT_NE(d.ownTabs.set(), nullptr);
      EXPECT_EQ(d.ownTabs.set()->tabs[0].name, "General");
    }
    EXPECT_EQ(s.docks[0].ownTabs.set()->tabs[0].layout.items.size(), 1u);
    EXPECT_TRUE(s.docks[2].ownTabs.set()->tabs[0].layout.items.empty());
    // Of the two D0 entries, "a" comes first and gives the name "Other", not "Left". A display
    // stored without a name is still registered, with an empty one.
    EXPECT_EQ(s.knownDisplays, (std::map<std::string, std::string>{{"D0", "Other"}, {"D1", ""}}));
  }
  // The mode is only individual by that exact text.
  EXPECT_FALSE(decodeAt("{\"mode\":\"mirrored\",\"displays\":{\"m\":{\"uuid\":\"D\"}}}")
                   .settings.docks[0]
                   .usesOwnItems);
  // A document with docks ignores the display entries.
  EXPECT_TRUE(
      decodeAt("{\"docks\":[],\"displays\":{\"m\":{\"uuid\":\"D\"}}}").settings.docks.empty());
}

TEST(OlderDocuments, IdentitiesAreStablePerSourceAndFreshWithoutAContext) {
  // No ID appears anywhere in this text, so the document, the dock, the tab and the item all
  // depend on supplied ones.
  const std::string bytes =
      "{\"displays\":{\"m\":{\"uuid\":\"D\"}},\"sharedLayout\":{\"items\":[{\"kind\":\"app\","
      "\"path\":\"/Applications/A.app\"}]}}";
  const auto first = decodeAt(bytes);
  const auto again = decodeAt(bytes);
  EXPECT_EQ(first.settings, again.settings);
  EXPECT_EQ(first.audit, again.audit);
  // Equal bytes under another path must give another document ID, or two separate files would pass
  // for the same document.
  EXPECT_NE(decodeAt(bytes, "file:///u/other.json").settings.documentID, first.settings.documentID);
  // The same file spelt differently is the same source.
  EXPECT_EQ(decodeAt(bytes, "file:///u/./x/../settings.json").settings, first.settings);
  // Two reads without a source have nothing stable to derive from, so even equal bytes give
  // different IDs.
  EXPECT_NE(decodeBare(bytes).documentID, decodeBare(bytes).documentID);
  EXPECT_NE(decodeBare(bytes).docks[0].id, decodeBare(bytes).docks[0].id);
}

TEST(OlderDocuments, AuditListsLedgerIssuesThenSuppliedIDsThenRepairs) {
  // One text with three kinds of trouble: two docks on the same display and edge, neither with an
  // ID, and a preset whose slot is not a number.
  const std::string bytes =
      "{\"docks\":[{\"displayUUID\":\"D\"},{\"displayUUID\":\"D\"}],"
      "\"presets\":[{\"slot\":\"one\"}]}";
  const auto decoded = decodeAt(bytes);
  // The second dock lacks an ID as well, yet no entry tells of it: a dock that is left out is
  // reported once, for being left out.
  ASSERT_EQ(decoded.audit.size(), 3u);
  EXPECT_EQ(decoded.audit[0],
            (SettingsReadIssue{"presets[0]", std::string(DecodeLedger::droppedReason), 1}));
  EXPECT_EQ(decoded.audit[1],
            (SettingsReadIssue{"docks[0].id", "missing ID supplied deterministically", 0}));
  EXPECT_EQ(decoded.audit[2],
            (SettingsReadIssue{"docks[1]",
                               "a second dock at the same edge of the same monitor is left out "
                               "with its own list",
                               0}));
  EXPECT_EQ(decoded.settings.docks.size(), 1u);
}

TEST(OlderDocuments, PresetsAreReadEntryByEntry) {
  const std::string content = "{\"sharedLayout\":{\"items\":[]}}";
  // The middle preset has no content and cannot be read. Its neighbours must survive, which shows
  // that one bad entry does not fail the list.
  const std::string bytes = "{\"presets\":[{\"slot\":1,\"name\":\"A\",\"content\":" + content +
                            "},{\"slot\":2},{\"slot\":3,\"name\":\"C\",\"content\":" + content +
                            "}]}";
  auto ledger = std::make_shared<DecodeLedger>();
  auto identities = std::make_shared<LegacyIdentityContext>(*URL::parse("file:///s.json"), "Dock");
  // The ledger's context is made first and handed on by address, so a single decode can reach both
  // the ledger and the identities. Being declared earlier, it also outlives the context built on
  // it.
  const json::Context ledgerContext = DecodeLedger::makeContext(ledger);
  const json::Context context = LegacyIdentityContext::makeContext(identities, &ledgerContext);
  const DockSettings s = json::decode<DockSettings>(bytes, &context);
  ASSERT_EQ(s.presets.size(), 2u);
  EXPECT_EQ(s.presets[0].name, "A");
  EXPECT_EQ(s.presets[1].name, "C");
  // The surviving presets remember their places in the file, 0 and 2. Without that, later audit
  // entries would call the second survivor presets[1], which is the dropped one.
  EXPECT_EQ(identities->presetSourceIndices, (std::vector<std::int64_t>{0, 2}));
  EXPECT_EQ(ledger->dropped(), 1);

  // A value that is no list at all counts as one dropped entry under the path of the whole list.
  const auto notAList = decodeAt("{\"presets\":7}");
  EXPECT_TRUE(notAList.settings.presets.empty());
  EXPECT_EQ(notAList.dropped, 1);
  EXPECT_EQ(notAList.audit.at(0).path, "presets");
  // Without a ledger the list's own error fails the read.
  EXPECT_THROW(decodeBare("{\"presets\":7}"), DecodingError);
}

TEST(OlderDocuments, PresetRepairsAreRecordedWordForWord) {
  const std::string content =
      "{\"sharedLayout\":{\"items\":[" + olderItem(100, "/Applications/A.app") + "]}}";
  const auto entry = [&](int slot, const std::string& name, const std::string& sets) {
    return "{\"slot\":" + std::to_string(slot) + ",\"name\":\"" + name +
           "\",\"displaySets\":" + sets + ",\"content\":" + content + "}";
  };
  // The entries are out of slot order on purpose. Names and monitor sets are settled in slot
  // order, so the fourth entry, slot 1, keeps "work" and its set, and the first entry, slot 2, has
  // to give way.
  const std::string bytes = "{\"presets\":[" + entry(2, "Work", "[[\"b\",\"a\"]]") + "," +
                            entry(2, "Dup", "[]") + "," + entry(0, "Zero", "[]") + "," +
                            entry(1, "work", "[[\"a\",\"b\"]]") + "," +  // already canonical
                            entry(3, " Work ", "[[],[\"c\"]]") + "]}";
  const auto decoded = decodeAt(bytes);
  // Left-out presets come first, then names, then monitor sets. The entry at index 3 is missing
  // because nothing about it changed.
  const std::vector<SettingsReadIssue> expected{
      {"presets[1]", "a preset with an invalid or repeated slot (2) is left out", 1},
      {"presets[2]", "a preset with an invalid or repeated slot (0) is left out", 1},
      {"presets[0].name", "the preset name was cleaned or made unique", 0},
      {"presets[4].name", "the preset name was cleaned or made unique", 0},
      {"presets[0].displaySets", "monitor sets were brought into their stored form", 0},
      {"presets[4].displaySets", "monitor sets were brought into their stored form", 0},
  };
  EXPECT_EQ(decoded.audit, expected);
  ASSERT_EQ(decoded.settings.presets.size(), 3u);
  // Names are compared without regard to case or surrounding spaces: "Work" and " Work " both
  // collide with "work" and are numbered 2 and 3.
  EXPECT_EQ(decoded.settings.presets[0].name, "work");
  EXPECT_EQ(decoded.settings.presets[1].name, "Work 2");
  EXPECT_EQ(decoded.settings.presets[2].name, "Work 3");
  EXPECT_EQ(decoded.settings.presets[0].displaySets,
            (std::vector<std::vector<std::string>>{{"a", "b"}}));
  // The set {b, a} is {a, b} in its stored form, which slot 1 already holds, so slot 2 ends up
  // with none.
  EXPECT_TRUE(decoded.settings.presets[1].displaySets.empty());
}

TEST(OlderDocuments, ArrangementRepairsAndCapacity) {
  std::string docks;
  for (int i = 0; i < 70; ++i) {
    docks += std::string(i ? "," : "") + "{\"id\":\"" + uuid(i < 2 ? 500 : 500 + i).text() +
             "\",\"displayUUID\":\"D\\u0007" + std::to_string(i) + "\",\"items\":{\"items\":[" +
             olderItem(100, "/A.app") + "," + olderItem(100, "relative.app") + "]}}";
  }
  const auto decoded = decodeAt("{\"docks\":[" + docks + "]}");
  ASSERT_EQ(decoded.capacity.size(), 1u);
  // Six docks are over the limit and each was read with two items, which gives the 12.
  EXPECT_EQ(decoded.capacity[0],
            (SettingsReadIssue{"docks",
                               "holds 70 docks; at most 64 fit. Nothing is cut for a writable "
                               "state.",
                               12}));  // counted as read, before the lists are repaired
  // The decoded settings hold the 64 docks that fit; the capacity entry is what tells the caller
  // that the file has more.
  ASSERT_EQ(decoded.settings.docks.size(), 64u);
  EXPECT_EQ(decoded.settings.docks[0].displayUUID, "D0");
  EXPECT_NE(decoded.settings.docks[1].id, uuid(500));
  const auto has = [&](const SettingsReadIssue& issue) {
    return std::find(decoded.audit.begin(), decoded.audit.end(), issue) != decoded.audit.end();
  };
  EXPECT_TRUE(has({"docks[0].displayUUID",
                   "the monitor ID was cleaned of invisible characters or cut to its length", 0}));
  EXPECT_TRUE(has({"docks[1].id", "repeated dock ID replaced deterministically", 0}));
  // This item is also the one with the relative path. Its ID is still reported as replaced, so IDs
  // are settled before the lists are repaired.
  EXPECT_TRUE(has({"docks[0].items.items[1].id", "repeated ID replaced deterministically", 0}));
  EXPECT_TRUE(
      has({"docks[0].items",
           "1 entries outside the app's rules left out, 0 brought into the app's rules", 1}));
  // The replacement is the same on every read of the file.
  EXPECT_EQ(decodeAt("{\"docks\":[" + docks + "]}").settings.docks[1].id,
            decoded.settings.docks[1].id);
}

TEST(OlderDocuments, ListCapacityIsReportedNotCut) {
  std::string items;
  for (int i = 0; i < 305; ++i)
    items += std::string(i ? "," : "") + olderItem(1000 + i, "/A" + std::to_string(i) + ".app");
  const auto decoded = decodeAt("{\"sharedLayout\":{\"items\":[" + items + "]}}");
  ASSERT_EQ(decoded.capacity.size(), 1u);
  // The 5 are the entries beyond 300. As with docks, the settings get the part that fits and the
  // excess is told through capacity.
  EXPECT_EQ(decoded.capacity[0],
            (SettingsReadIssue{"sharedLayout.items",
                               "holds 305 entries; at most 300 fit. Nothing is cut for a writable "
                               "state.",
                               5}));
  EXPECT_EQ(decoded.settings.sharedLayout().items.size(), 300u);
}

TEST(OlderDocuments, LargeRegistriesKeepTheDisplaysInUseByCleanedKey) {
  std::string known;
  // 300 names are too many to keep, so the registry shrinks to the displays the document uses,
  // here a single one.
  for (int i = 0; i < 300; ++i) known += fmt::format("{}\"k{}\":\"n{}\"", i ? "," : "", i, i);
  // The dock names "k7" with an invisible character the registry key lacks.
  const std::string bytes = "{\"knownDisplays\":{" + known +
                            "},\"docks\":[{\"displayUUID\":\"k\\u200b7\"}],\"displayIdentities\":"
                            "{\"k7\":{\"vendor\":1,\"model\":2,\"serial\":3,\"name\":\"x\","
                            "\"pixelWidth\":1,\"pixelHeight\":1},\"k8\":{\"vendor\":1,\"model\":2,"
                            "\"serial\":3,\"name\":\"x\",\"pixelWidth\":1,\"pixelHeight\":1}}}";
  for (const bool context : {true, false}) {
    SCOPED_TRACE(context);
    const DockSettings s = context ? decodeAt(bytes).settings : decodeBare(bytes);
    EXPECT_EQ(s.knownDisplays, (std::map<std::string, std::string>{{"k7", "n7"}}));
    ASSERT_EQ(s.displayIdentities.size(), 1u);
    EXPECT_EQ(s.displayIdentities.begin()->first, "k7");
  }
}

TEST(OlderDocuments, WithoutAContextPresetsAreNormalisedSilently) {
  DockSettings s;
  const auto with = [](std::int64_t slot, std::string name,
                       std::vector<std::vector<std::string>> sets) {
    DockPreset p = preset(slot, 1000 + static_cast<int>(slot) * 10);
    p.name = std::move(name);
    p.displaySets = std::move(sets);
    return p;
  };
  // Slot 3 occurs twice, and its first holder stays. Slot 5 is left out as well, which leaves
  // slots 3 and 1, to be put in ascending order.
  s.presets = {with(3, "Home", {{"b"}}), with(1, "home", {{"b"}, {"a"}}), with(3, "Late", {}),
               with(5, "Five", {})};
  s.normalizeLegacyPresets();
  ASSERT_EQ(s.presets.size(), 2u);
  EXPECT_EQ(s.presets[0].slot, 1);
  EXPECT_EQ(s.presets[0].name, "home");
  EXPECT_EQ(s.presets[1].name, "Home 2");
  EXPECT_EQ(s.presets[1].displaySets.size(), 0u);  // bound to slot 1 already
  // The order of the sets within a preset is kept: {b} stays ahead of {a}.
  EXPECT_EQ(s.presets[0].displaySets, (std::vector<std::vector<std::string>>{{"b"}, {"a"}}));
}

TEST(OlderDocuments, SetsOfATabsDocumentAreNotRebuilt) {
  LegacyIdentityContext context(*URL::parse("file:///s.json"), "Dock");
  // This set has IDs of its own and was not made by the context, so finishing it must return it
  // untouched; new IDs would break references to its tabs.
  const DockTabSet stored = set(10, {tab(11, apps(2, 100))});
  EXPECT_EQ(DockSettings::finishLegacySet(stored, "current/shared", "sharedLayout", context),
            stored);
  // A set made by the context carries provisional IDs. Finishing replaces them with ones derived
  // from the source and the role text.
  const DockTabSet made = context.legacySet(apps(2, 100));
  const DockTabSet finished =
      DockSettings::finishLegacySet(made, "current/shared", "sharedLayout", context);
  EXPECT_EQ(finished.id, SettingsReader::deterministicID(context.sourceURL, "current/shared/set"));
  EXPECT_EQ(finished.tabs[0].id,
            SettingsReader::deterministicID(context.sourceURL, "current/shared/tab:0"));
  // The primary tab ID has to follow the tab's new ID, or the set would point at a tab that no
  // longer exists.
  EXPECT_EQ(finished.primaryTabID, finished.tabs[0].id);
  // Supplying these IDs is ordinary reading, so it leaves no entry among the repairs.
  EXPECT_TRUE(context.repairs.empty());
}

// A document whose repaired form still breaks a rule is not repaired further: it reads, and the
// validation that storage runs on it names the fault, so storage can report that the file cannot
// be migrated.
TEST(OlderDocuments, FaultsBeyondRepairAreLeftForTheValidation) {
  const DockSettings s = decodeAt(
                             "{\"docks\":[{\"displayUUID\":\"D\"}],\"knownDisplays\":{\"D\":\"x\"},"
                             "\"displayIdentities\":{\"D\":{\"vendor\":1,\"model\":2,\"serial\":3,"
                             "\"name\":\"x\",\"pixelWidth\":-1,\"pixelHeight\":1}}}")
                             .settings;
  EXPECT_EQ(s.displayIdentities.at("D").pixelWidth, -1);
  try {
    // If the validation returns normally, the next line records the failure; an exception of
    // another type is not caught here and fails the test as well.
    s.validateTabs();
    ADD_FAILURE() << "no fault";
  } catch (const TabError& e) {
    EXPECT_EQ(e, TabError::invalidStructure("displayIdentities.pixelSize"));
  }
}

}  // namespace
}  // namespace vidoduro
