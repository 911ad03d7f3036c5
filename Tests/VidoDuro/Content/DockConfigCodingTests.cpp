/*
 * Checks how a dock is read from settings JSON of the current and the older form, and how it is
 * written so that older readers also understand it. Helpers build the text of one dock; a test
 * reads it through readDock, or through a document with a docks array when element paths matter,
 * and compares members, errors or recorded issues. An optional context carries state shared across
 * one read: a LegacyIdentityContext supplies repeatable ids, and a DecodeLedger collects issues.
 * The writing tests encode a dock, inspect the keys and mostly read the result back, because
 * projecting overrides onto the older size keys must not change what a current reader gets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockConfigTestSupport.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro {
namespace {

using testing::readDock;
using testing::uuid;

// The same id as uuid(1), which is what the test of default values compares it with.
constexpr std::string_view dockID = "00000000-0000-4000-8000-000000000001";

// A current dock object with the given extra members (a text of `"key": value` pairs).
std::string currentDock(std::string_view extra = "") {
  // The closing brace is added last so that extra members can go inside the object. Having ownTabs
  // makes this the current form, and that form requires an id. The doubled braces are fmt's escape
  // for single ones.
  std::string text = fmt::format(
      R"({{"id": "{}", "displayUUID": "D1", "ownTabs": {{"state": "uninitialized"}})", dockID);
  if (!extra.empty()) text += fmt::format(", {}", extra);
  return text + "}";
}

// An older dock object (no tab set) with the given members.
std::string olderDock(std::string_view extra = "") {
  // Leaving out ownTabs is what marks the older form; here the id may be missing too, and an items
  // list is allowed.
  std::string text = R"({"displayUUID": "D1")";
  if (!extra.empty()) text += fmt::format(", {}", extra);
  return text + "}";
}

// Gives null for an absent key, which lets the writing tests tell a key left out from one written
// with a default value.
const json::Value* key(const json::Value& object, std::string_view name) {
  return object.find(name);
}

// ---- identity and structure

TEST(DockConfigReading, AnOlderDockWithoutIdGetsAFreshIdEveryReadAndNoTabs) {
  // Without an identity context nothing ties the id to its source, so two reads of the same text
  // give two different ids. Code that must recognise such a dock again needs the context.
  const DockConfig first = readDock(olderDock());
  const DockConfig second = readDock(olderDock());
  EXPECT_NE(first.id, second.id);
  EXPECT_FALSE(first.ownTabs.isInitialized());
  // With no older list the tab set stays uninitialized, and items() still answers with an empty
  // layout instead of failing.
  EXPECT_TRUE(first.items().items.empty());
}

TEST(DockConfigReading, AnOlderDockWithoutIdTakesTheContextsDeterministicId) {
  const auto identities =
      std::make_shared<LegacyIdentityContext>(*URL::parse("file:///tmp/settings.json"), "Main");
  const json::Context context = LegacyIdentityContext::makeContext(identities);
  // Both docks have identical text, so only their place in the array can tell them apart. This is
  // why the id has to come from the path, such as docks[0].id, and not from the content.
  const std::string text = "{\"docks\": [" + olderDock() + "," + olderDock() + "]}";
  const json::Document document = json::Document::parse(text);
  const json::Decoder root = document.root(&context);
  const json::Decoder docks = root.nested("docks");
  std::vector<Uuid> ids;
  docks.forEachElement(
      [&](const json::Decoder& element) { ids.push_back(DockConfig::decode(element).id); });
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_NE(ids[0], ids[1]);
  // The context records the path and id of each identity it hands out, in reading order, so a
  // caller can see which ids were not in the source.
  ASSERT_EQ(identities->supplied.size(), 2u);
  EXPECT_EQ(identities->supplied[0].first, "docks[0].id");
  EXPECT_EQ(identities->supplied[0].second, ids[0]);

  // The same place in the same source gives the same identity on another read.
  const auto again =
      std::make_shared<LegacyIdentityContext>(*URL::parse("file:///tmp/settings.json"), "Main");
  // A new context with the same URL and label must give the same ids. If it kept a counter or drew
  // random values, an older file would change identity at each read.
  const json::Context contextAgain = LegacyIdentityContext::makeContext(again);
  const json::Decoder rootAgain = document.root(&contextAgain);
  const json::Decoder docksAgain = rootAgain.nested("docks");
  std::vector<Uuid> idsAgain;
  docksAgain.forEachElement(
      [&](const json::Decoder& element) { idsAgain.push_back(DockConfig::decode(element).id); });
  EXPECT_EQ(idsAgain, ids);
}

TEST(DockConfigReading, AnOlderListBecomesTheContextsLegacySet) {
  const auto identities =
      std::make_shared<LegacyIdentityContext>(*URL::parse("file:///tmp/settings.json"), "Main");
  const json::Context context = LegacyIdentityContext::makeContext(identities);
  const DockConfig dock =
      readDock(olderDock(R"("items": {"items": [{"id": "00000000-0000-4000-8000-000000000009",
      "kind": "app", "path": "/Applications/A.app"}]})"),
               &context);
  // The older list is wrapped in a set with one tab, named by the context's label, and that tab is
  // also the primary one. Both new ids are recorded as placeholders, while the item keeps the id
  // it had in the file.
  const DockTabSet* set = dock.ownTabs.set();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->tabs.size(), 1u);
  EXPECT_EQ(set->tabs[0].name, "Main");
  EXPECT_EQ(set->primaryTabID, set->tabs[0].id);
  EXPECT_EQ(identities->placeholders.count(set->id), 1u);
  EXPECT_EQ(identities->placeholders.count(set->tabs[0].id), 1u);
  ASSERT_EQ(dock.items().items.size(), 1u);
  EXPECT_EQ(dock.items().items[0].id, uuid(9));
}

TEST(DockConfigReading, AnOlderListWithoutContextBecomesASingleTabNamedDock) {
  // An empty older list still creates a tab set, unlike a missing list, which leaves the tabs
  // uninitialized. Without a context to name it, the tab is called Dock.
  const DockConfig dock = readDock(olderDock(R"("items": {"items": []})"));
  const DockTabSet* set = dock.ownTabs.set();
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->tabs.size(), 1u);
  EXPECT_EQ(set->tabs[0].name, "Dock");
  EXPECT_EQ(set->tabs[0].contentRevision, 0u);
}

TEST(DockConfigReading, StructuralFaultsOfTheTabsFormFailWithTheirPath) {
  // A current dock must have an id and must not carry the older items list beside its tabs. Either
  // fault throws CanonicalStructureError with the full path, so the docks are read inside an array
  // to get the index into it.
  struct Case {
    std::string text;
    std::string path;
    std::string_view reason;
  };
  const Case cases[] = {
      {R"({"displayUUID": "D1", "ownTabs": {"state": "uninitialized"}})", "docks[0].id",
       DockConfigReasons::needsID},
      {fmt::format(
           R"({{"id": "{}", "displayUUID": "D1", "ownTabs": {{"state": "uninitialized"}}, "items": {{"items": []}}}})",
           dockID),
       "docks[0].items", DockConfigReasons::legacyListBesideTabs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string text = "{\"docks\": [" + c.text + "]}";
    const json::Document document = json::Document::parse(text);
    const json::Decoder root = document.root();
    const json::Decoder docks = root.nested("docks");
    try {
      docks.forEachElement([](const json::Decoder& element) { (void)DockConfig::decode(element); });
      // Reached only when decoding did not throw. Without this line a faulty dock that reads
      // without complaint would let the test pass.
      ADD_FAILURE() << "read a faulty dock";
    } catch (const CanonicalStructureError& error) {
      EXPECT_EQ(error.path, c.path);
      EXPECT_EQ(error.reason, c.reason);
    }
  }
}

TEST(DockConfigReading, StrictKeysFailTheDock) {
  // A bad value under one of these keys fails the whole dock instead of falling back to a default.
  // The selected tab has both behaviours: a number fails as here, while a text that is not an id
  // only reads as absent. A legacyAppearance with iconSize but without usesOwnIconSize fails too,
  // although the object with both keys is read.
  const std::string cases[] = {
      fmt::format(R"({{"id": "{}", "ownTabs": {{"state": "uninitialized"}}}})",
                  dockID),    // no displayUUID
      R"({"edge": "left"})",  // no displayUUID
      fmt::format(R"({{"id": "x", "displayUUID": "D1", "ownTabs": {{"state": "uninitialized"}}}})"),
      fmt::format(R"({{"id": "{}", "displayUUID": "D1", "ownTabs": 4}})", dockID),
      fmt::format(
          R"({{"id": "{}", "displayUUID": "D1", "ownTabs": {{"state": "uninitialized", "set": null}}}})",
          dockID),
      currentDock(R"("edge": "middle")"),
      currentDock(R"("alignment": 3)"),
      currentDock(R"("enabled": "yes")"),
      currentDock(R"("usesOwnItems": 1)"),
      currentDock(R"("selectedOwnTabID": 5)"),
      currentDock(R"("autohide": "no")"),
      currentDock(R"("mirrorsSystemDock": 0)"),
      currentDock(R"("runningAppMonitorScope": "someDisplays")"),
      currentDock(R"("runningAppsOnCurrentDesktops": "no")"),
      currentDock(R"("zone": {"rect": [[0, 0], [2, 2]]})"),
      currentDock(R"("magnification": "on")"),
      currentDock(R"("appearanceOverrides": {"appearance": "neon"})"),
      currentDock(R"("appearanceOverrides": {"iconSize": "big"})"),
      currentDock(R"("appearanceOverrides": {}, "legacyAppearance": {"iconSize": 60})"),
      currentDock(R"("iconSize": "big")"),
      currentDock(R"("usesOwnIconSize": "yes")"),
      olderDock(R"("items": 7)"),
      R"([1, 2])",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // EXPECT_THROW also accepts types derived from Error, so this checks that the read fails, not
    // which kind of failure it is.
    EXPECT_THROW(readDock(text), Error);
  }
}

TEST(DockConfigReading, MissingKeysTakeTheirDefaults) {
  // The default icon size 52 belongs to the dock's older fields and is not the global size; with
  // usesOwnIconSize false it does not take effect. A missing override set stays absent and does
  // not become an empty one, which matters because the older size fields are used only when there
  // is no set.
  const DockConfig dock = readDock(currentDock());
  EXPECT_EQ(dock.id, uuid(1));
  EXPECT_EQ(dock.displayUUID, "D1");
  EXPECT_EQ(dock.edge, DockEdge::bottom);
  EXPECT_EQ(dock.alignment, DockAlignment::center);
  EXPECT_TRUE(dock.enabled);
  EXPECT_FALSE(dock.usesOwnItems);
  EXPECT_FALSE(dock.usesOwnIconSize());
  EXPECT_EQ(dock.iconSize(), 52.0);
  EXPECT_EQ(dock.magnification(), std::nullopt);
  EXPECT_EQ(dock.runningAppMonitorScope, RunningAppMonitorScope::allDisplays);
  EXPECT_FALSE(dock.runningAppsOnCurrentDesktops);
  EXPECT_EQ(dock.appearanceOverrides, std::nullopt);
  EXPECT_EQ(dock.floating, std::nullopt);
  EXPECT_EQ(dock.rows, std::nullopt);
  EXPECT_EQ(dock.tabSwitcher, std::nullopt);
}

// ---- lenient keys

TEST(DockConfigReading, PresentationKeysAreLenient) {
  // Each row has its own check because the members differ in type. The check is a plain function
  // pointer, so the lambdas cannot capture anything.
  struct Case {
    std::string extra;
    void (*check)(const DockConfig&);
  };
  // Unreadable values become absent, and so do values that only repeat the default, such as
  // captions false or viewMode dock. Counts are limited: rows 12 becomes 4 and columns 30 becomes
  // 12, while 1 means absent for both. One bad coordinate drops the whole floating position.
  const Case cases[] = {
      {R"("fullScreenBehavior": "vanish")",
       [](const DockConfig& d) { EXPECT_EQ(d.fullScreenBehavior, std::nullopt); }},
      {R"("fullScreenBehavior": "reveal")",
       [](const DockConfig& d) { EXPECT_EQ(d.fullScreenBehavior, FullScreenBehavior::reveal); }},
      {R"("rows": "two")", [](const DockConfig& d) { EXPECT_EQ(d.rows, std::nullopt); }},
      {R"("rows": 12)", [](const DockConfig& d) { EXPECT_EQ(d.rows, 4); }},
      {R"("rows": 1)", [](const DockConfig& d) { EXPECT_EQ(d.rows, std::nullopt); }},
      {R"("rows": 3)", [](const DockConfig& d) { EXPECT_EQ(d.rows, 3); }},
      {R"("columns": 1)", [](const DockConfig& d) { EXPECT_EQ(d.columns, std::nullopt); }},
      {R"("columns": 30)", [](const DockConfig& d) { EXPECT_EQ(d.columns, 12); }},
      {R"("columns": 5)", [](const DockConfig& d) { EXPECT_EQ(d.columns, 5); }},
      {R"("floating": {"x": 1.7, "y": 0.5})",
       [](const DockConfig& d) { EXPECT_EQ(d.floating, DockFloat(1, 0.5)); }},
      {R"("floating": {"x": "left"})",
       [](const DockConfig& d) { EXPECT_EQ(d.floating, std::nullopt); }},
      {R"("captions": false)", [](const DockConfig& d) { EXPECT_EQ(d.captions, std::nullopt); }},
      {R"("captions": "yes")", [](const DockConfig& d) { EXPECT_EQ(d.captions, std::nullopt); }},
      {R"("captions": true)", [](const DockConfig& d) { EXPECT_EQ(d.captions, true); }},
      {R"("actionPad": 1)", [](const DockConfig& d) { EXPECT_EQ(d.actionPad, std::nullopt); }},
      {R"("actionPad": true)", [](const DockConfig& d) { EXPECT_EQ(d.actionPad, true); }},
      {R"("viewMode": "dock")", [](const DockConfig& d) { EXPECT_EQ(d.viewMode, std::nullopt); }},
      {R"("viewMode": "Windows")",
       [](const DockConfig& d) { EXPECT_EQ(d.viewMode, std::nullopt); }},
      {R"("windowGrouping": "none")",
       [](const DockConfig& d) { EXPECT_EQ(d.windowGrouping, std::nullopt); }},
      {R"("windowGrouping": "app")",
       [](const DockConfig& d) { EXPECT_EQ(d.windowGrouping, WindowViewGrouping::app); }},
      {R"("mirrorsSystemDock": false)",
       [](const DockConfig& d) { EXPECT_EQ(d.mirrorsSystemDock, std::nullopt); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    c.check(readDock(currentDock(c.extra)));
  }
}

TEST(DockConfigReading, TabOptionsReadTheOlderStyleOnlyWithoutTheCurrentKeys) {
  // The older style strip stands for a strip that is always shown with the switcher off. It is
  // used only when neither current key is present, and presence counts, not validity: an
  // unreadable tabStripVisibility still blocks it and leaves both options absent. A tabSwitcher of
  // start is the default and so reads as absent.
  struct Case {
    std::string extra;
    std::optional<TabStripVisibility> strip;
    std::optional<TabSwitcherPlacement> switcher;
  };
  const Case cases[] = {
      {R"("tabSwitcher": "start")", std::nullopt, std::nullopt},
      {R"("tabSwitcher": "end")", std::nullopt, TabSwitcherPlacement::end},
      {R"("tabSelectionStyle": "strip")", TabStripVisibility::always, TabSwitcherPlacement::off},
      {R"("tabSelectionStyle": "strip", "tabSwitcher": "end")", std::nullopt,
       TabSwitcherPlacement::end},
      {R"("tabSelectionStyle": "strip", "tabStripVisibility": "sometimes")", std::nullopt,
       std::nullopt},
      {R"("tabSelectionStyle": "tile")", std::nullopt, std::nullopt},
      {R"("tabSelectionStyle": "ribbon")", std::nullopt, std::nullopt},
      {R"("tabStripVisibility": "onDemand", "tabSwitcher": 3)", TabStripVisibility::onDemand,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    const DockConfig dock = readDock(currentDock(c.extra));
    EXPECT_EQ(dock.tabStripVisibility, c.strip);
    EXPECT_EQ(dock.tabSwitcher, c.switcher);
  }
}

TEST(DockConfigReading, ASelectedTabThatIsNotAnIdIsAbsentWithAnIssue) {
  // The ledger is shared between the context and the test, so the issues found while decoding can
  // be inspected after the read.
  const auto ledger = std::make_shared<DecodeLedger>();
  const json::Context context = DecodeLedger::makeContext(ledger);
  const std::string text =
      "{\"docks\": [" +
      currentDock(
          R"("selectedOwnTabID": "tab one", "selectedSharedTabID": "00000000-0000-4000-8000-000000000007")") +
      "]}";
  const json::Document document = json::Document::parse(text);
  const json::Decoder root = document.root(&context);
  const json::Decoder docks = root.nested("docks");
  std::vector<DockConfig> read;
  docks.forEachElement(
      [&](const json::Decoder& element) { read.push_back(DockConfig::decode(element)); });
  // The dock survives its bad tab id: only that selection is lost, the shared one is still read,
  // and the ledger counts nothing as dropped. What remains is one issue with the full path of the
  // key.
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].selectedOwnTabID, std::nullopt);
  EXPECT_EQ(read[0].selectedSharedTabID, uuid(7));
  EXPECT_EQ(ledger->dropped(), 0);
  ASSERT_EQ(ledger->issues().size(), 1u);
  EXPECT_EQ(ledger->issues()[0],
            (SettingsReadIssue{"docks[0].selectedOwnTabID",
                               std::string(DockConfigReasons::selectedTabNotAnID), 0}));

  // Without a ledger the text still reads as absent.
  EXPECT_EQ(readDock(currentDock(R"("selectedOwnTabID": "tab one")")).selectedOwnTabID,
            std::nullopt);
}

TEST(DockConfigReading, WindowSettingsAreIgnoredForPreWindowDocuments) {
  const std::string text = currentDock(
      R"("viewMode": "windows", "windowGrouping": "app", "runningAppMonitorScope": "dockDisplay", "runningAppsOnCurrentDesktops": true)");
  // The normal read proves that these four values are valid and differ from the defaults, so the
  // defaults seen below come from skipping the keys.
  const DockConfig normal = readDock(text);
  EXPECT_EQ(normal.viewMode, DockViewMode::windows);
  EXPECT_EQ(normal.windowGrouping, WindowViewGrouping::app);
  EXPECT_EQ(normal.runningAppMonitorScope, RunningAppMonitorScope::dockDisplay);
  EXPECT_TRUE(normal.runningAppsOnCurrentDesktops);

  // This wrapper reads the same text as a document from before window settings, where the four
  // keys are ignored and take their defaults.
  const PreWindowDockConfig older = json::decode<PreWindowDockConfig>(text);
  EXPECT_EQ(older.value.viewMode, std::nullopt);
  EXPECT_EQ(older.value.windowGrouping, std::nullopt);
  EXPECT_EQ(older.value.runningAppMonitorScope, RunningAppMonitorScope::allDisplays);
  EXPECT_FALSE(older.value.runningAppsOnCurrentDesktops);
  // Not read at all: a value that would fail a normal read does not fail this one.
  EXPECT_NO_THROW(readDock(currentDock(R"("runningAppMonitorScope": 5)"), nullptr, true));
  // The same number fails a normal read, which shows that it was skipped above and not tolerated.
  EXPECT_THROW(readDock(currentDock(R"("runningAppMonitorScope": 5)")), DecodingError);
}

TEST(DockConfigReading, OlderSizeValuesComeFromLegacyAppearanceOnlyBesideOverrides) {
  // No overrides: "legacyAppearance" is not read, a missing "iconSize" is 52.
  const DockConfig noOverrides = readDock(currentDock(
      R"("legacyAppearance": {"usesOwnIconSize": true, "iconSize": 60}, "magnification": true)"));
  EXPECT_EQ(noOverrides.appearanceOverrides, std::nullopt);
  EXPECT_FALSE(noOverrides.usesOwnIconSize());
  EXPECT_EQ(noOverrides.iconSize(), 52.0);
  EXPECT_EQ(noOverrides.magnification(), true);
  // Not read means not checked either.
  EXPECT_NO_THROW(readDock(currentDock(R"("legacyAppearance": 3)")));

  // Beside overrides, legacyAppearance replaces the three older keys as a group: the size is 60,
  // not 80, and the magnification true next to it is not used to fill the gap. Mixing the two
  // sources would turn projected values into stored ones.
  const DockConfig withLegacy = readDock(currentDock(
      R"("appearanceOverrides": {}, "legacyAppearance": {"usesOwnIconSize": true, "iconSize": 60},
         "usesOwnIconSize": false, "iconSize": 80, "magnification": true)"));
  EXPECT_EQ(withLegacy.appearanceOverrides, DockAppearanceOverrides{});
  EXPECT_TRUE(withLegacy.usesOwnIconSize());
  EXPECT_EQ(withLegacy.iconSize(), 60.0);
  EXPECT_EQ(withLegacy.magnification(),
            std::nullopt);  // supplied by legacyAppearance, which has none

  // The link is not restored on reading: the overrides stay as stored.
  const DockConfig unlinked = readDock(currentDock(
      R"("appearanceOverrides": {"iconSize": 40}, "usesOwnIconSize": true, "iconSize": 70)"));
  // The older size 70 and the override 40 are allowed to disagree after a read. Making them agree
  // here would change the stored data just by loading it.
  EXPECT_EQ(unlinked.appearanceOverrides->iconSize, 40.0);
  EXPECT_EQ(unlinked.iconSize(), 70.0);
}

// ---- writing

TEST(DockConfigWriting, WritesStoredFormsOnly) {
  // The members are set to values that have no stored form: defaults, and counts outside their
  // limits. They can hold such values because the cleaning happens when the dock is encoded.
  DockConfig dock = testing::plainDock();
  dock.tabSwitcher = TabSwitcherPlacement::start;
  dock.captions = false;
  dock.actionPad = false;
  dock.mirrorsSystemDock = false;
  dock.viewMode = DockViewMode::dock;
  dock.windowGrouping = WindowViewGrouping::none;
  dock.rows = 1;
  dock.columns = 40;
  const json::Value out = dock.encode();
  // A value that only repeats the default is left out, in line with the reader, which takes it as
  // absent. A rows value of 1 is omitted for the same reason.
  for (const std::string_view absent :
       {"tabSwitcher", "captions", "actionPad", "mirrorsSystemDock", "viewMode", "windowGrouping",
        "rows", "items", "legacyAppearance", "tabSelectionStyle", "magnification", "floating",
        "zone", "selectedOwnTabID"}) {
    SCOPED_TRACE(absent);
    EXPECT_EQ(key(out, absent), nullptr);
  }
  ASSERT_NE(key(out, "columns"), nullptr);
  // The 40 is limited to 12 on writing, the same limit the reader applies.
  EXPECT_EQ(key(out, "columns")->asInt64(), 12);
  for (const std::string_view present :
       {"id", "displayUUID", "edge", "alignment", "enabled", "usesOwnItems", "ownTabs",
        "runningAppMonitorScope", "runningAppsOnCurrentDesktops", "appearanceOverrides",
        "usesOwnIconSize", "iconSize"}) {
    SCOPED_TRACE(present);
    EXPECT_NE(key(out, present), nullptr);
  }
}

TEST(DockConfigWriting, WritesTheOlderStripStyleForAStripWithoutSwitcher) {
  // The older style is written only for a strip that can appear together with a switcher that is
  // off. An absent visibility does not count as such a strip, even with the switcher off.
  struct Case {
    std::optional<TabStripVisibility> strip;
    std::optional<TabSwitcherPlacement> switcher;
    bool writesStrip;
  };
  const Case cases[] = {
      {TabStripVisibility::onDemand, TabSwitcherPlacement::off, true},
      {TabStripVisibility::always, TabSwitcherPlacement::off, true},
      {TabStripVisibility::never, TabSwitcherPlacement::off, false},
      {TabStripVisibility::always, TabSwitcherPlacement::end, false},
      {std::nullopt, TabSwitcherPlacement::off, false},
  };
  for (const Case& c : cases) {
    // The switcher is dereferenced without a check because each row sets one; the strip is absent
    // in the last row and needs the test.
    SCOPED_TRACE(::testing::Message()
                 << (c.strip ? caseName(*c.strip) : "absent") << " / " << caseName(*c.switcher));
    DockConfig dock = testing::plainDock();
    dock.tabStripVisibility = c.strip;
    dock.tabSwitcher = c.switcher;
    const json::Value out = dock.encode();
    const json::Value* style = key(out, "tabSelectionStyle");
    EXPECT_EQ(style != nullptr, c.writesStrip);
    // EXPECT_EQ lets the test go on after a mismatch, so a missing key has to be caught here
    // before it is dereferenced.
    if (style) {
      EXPECT_EQ(style->asString(), "strip");
    }
  }
  // The accessor and the written key differ for onDemand: encode writes strip so that older
  // readers show one, but tabSelectionStyle() does not report it. A current reader is not misled,
  // because the visibility key beside it takes precedence.
  DockConfig onDemand = testing::plainDock();
  onDemand.tabStripVisibility = TabStripVisibility::onDemand;
  onDemand.tabSwitcher = TabSwitcherPlacement::off;
  EXPECT_EQ(onDemand.tabSelectionStyle(), std::nullopt);
}

// The dock of the worked example: no zone, older size false/52/absent, overrides 64 and true.
DockConfig projectedDock() {
  // The stored older values say the global size, while the overrides say 64 with magnification.
  // This disagreement is what gives the projection something to do.
  DockConfig dock = testing::plainDock(std::nullopt, false, 52, std::nullopt);
  dock.appearanceOverrides = DockAppearanceOverrides{.iconSize = 64, .magnification = true};
  return dock;
}

TEST(DockConfigWriting, ProjectsOverridesOntoTheOlderSizeKeys) {
  const DockConfig dock = projectedDock();
  // The defaults 48 and false stand in only for members the overrides leave absent. Here both are
  // set, so the older keys get 64 and true.
  const json::Value out = DockConfig::LegacyAppearanceProjection{dock, 48, false}.encode();
  EXPECT_EQ(key(out, "usesOwnIconSize")->asBool(), true);
  EXPECT_EQ(key(out, "iconSize")->asDouble(), 64.0);
  ASSERT_NE(key(out, "magnification"), nullptr);
  EXPECT_EQ(key(out, "magnification")->asBool(), true);
  // The replaced values 52 and false are kept here. Magnification is missing from the object
  // because the dock had none stored, and the reader has to get that absence back, not a false.
  const json::Value* legacy = key(out, "legacyAppearance");
  ASSERT_NE(legacy, nullptr);
  EXPECT_EQ(json::write(*legacy, json::WriterOptions::journal),
            R"({"iconSize":52,"usesOwnIconSize":false})");

  // Read back, the stored values are restored.
  const DockConfig back = readDock(json::write(out, json::WriterOptions::settings));
  // This is the purpose of legacyAppearance: without it the reader would take the projected 64 and
  // true for the dock's own older values.
  EXPECT_EQ(back, dock);

  // The plain form writes the stored values and no "legacyAppearance".
  const json::Value plain = dock.encode();
  EXPECT_EQ(key(plain, "usesOwnIconSize")->asBool(), false);
  EXPECT_EQ(key(plain, "iconSize")->asDouble(), 52.0);
  EXPECT_EQ(key(plain, "magnification"), nullptr);
  EXPECT_EQ(key(plain, "legacyAppearance"), nullptr);
}

TEST(DockConfigWriting, ProjectionRules) {
  struct Case {
    const char* name;
    DockConfig dock;
    // The global size and magnification that count where the overrides leave a member absent.
    DockConfig::LegacyDefaults defaults;
    bool usesOwn;
    double iconSize;
    std::optional<bool> magnification;
    bool writesLegacy;
  };
  DockConfig zoned = testing::plainDock(std::nullopt, false, 52, std::nullopt,
                                        DockZone(Rect::make(0, 0, 0.5, 0.5)));
  zoned.appearanceOverrides = DockAppearanceOverrides{};
  DockConfig agreeing =
      testing::plainDock(std::nullopt, true, 64, true);  // the link keeps overrides 64 / true
  DockConfig noOverrides = projectedDock();
  noOverrides.appearanceOverrides.reset();
  DockConfig defaultSize = testing::plainDock(std::nullopt, true, 60, std::nullopt);
  defaultSize.appearanceOverrides->iconSize.reset();  // follows the global size D
  // Each row compares what an older reader would make of the stored keys with what the overrides
  // resolve to, and only a difference is projected. In the zone row the size already agrees, since
  // both sides follow the global 48, so the stored 52 stays. In the last row the older size is
  // switched off by writing usesOwnIconSize false, which makes the 60 beside it harmless.
  const Case cases[] = {
      // A zone's older magnification is false; the target is the global true.
      {"zone", zoned, {48, true}, false, 52, true, true},
      // Overrides equal to what the older keys already say: nothing to project.
      {"agreeing", agreeing, {48, false}, true, 64, true, false},
      // No override set: the stored values, whatever the defaults.
      {"no overrides", noOverrides, {48, true}, false, 52, std::nullopt, false},
      // The dock's own older size 60 against the global 48 the overrides fall back to.
      {"to default", defaultSize, {48, false}, false, 60, std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Passing the defaults to encode gives the projected form, the same thing
    // LegacyAppearanceProjection does with a dock and two values.
    const json::Value out = c.dock.encode(c.defaults);
    EXPECT_EQ(key(out, "usesOwnIconSize")->asBool(), c.usesOwn);
    EXPECT_EQ(key(out, "iconSize")->asDouble(), c.iconSize);
    const json::Value* magnification = key(out, "magnification");
    // Turning the pointer into an optional lets an absent key be compared as its own outcome,
    // apart from a written false.
    EXPECT_EQ(magnification ? std::optional<bool>(magnification->asBool()) : std::nullopt,
              c.magnification);
    EXPECT_EQ(key(out, "legacyAppearance") != nullptr, c.writesLegacy);
    // Whatever was projected, a current reader gets the stored dock back.
    EXPECT_EQ(readDock(json::write(out, json::WriterOptions::settings)), c.dock);
  }
}

TEST(DockConfigWriting, RoundTripsAFullDock) {
  // The values differ from what a missing key reads as, for instance left instead of bottom and
  // disabled instead of enabled, so a key lost on the way shows up as an inequality.
  DockConfig dock(uuid(3), "Built-in", DockEdge::left, DockAlignment::end, false, true,
                  DockLayout{}, true, 70, FullScreenBehavior::makeRoom, true, true,
                  RunningAppMonitorScope::dockDisplay, true,
                  DockZone(Rect::make(0.1, 0.1, 0.5, 0.5)), false);
  dock.selectedOwnTabID = uuid(4);
  dock.selectedSharedTabID = uuid(5);
  dock.tabStripVisibility = TabStripVisibility::never;
  dock.tabSwitcher = TabSwitcherPlacement::end;
  dock.floating = DockFloat(0.25, 0.75);
  dock.rows = 3;
  dock.columns = 6;
  dock.captions = true;
  dock.viewMode = DockViewMode::windows;
  dock.windowGrouping = WindowViewGrouping::app;
  dock.actionPad = true;
  // The constructor has already created the override set from the size arguments, which is why it
  // can be dereferenced here without being assigned first.
  dock.appearanceOverrides->spacing = 0.1;
  dock.appearanceOverrides->backgroundTint = DockBackgroundTint::teal;

  const std::string text = json::write(dock.encode(), json::WriterOptions::settings);
  EXPECT_EQ(readDock(text), dock);
  // Written twice, the same bytes.
  EXPECT_EQ(json::write(readDock(text).encode(), json::WriterOptions::settings), text);
  // The projected form has to restore the same dock even with a zone, a size of its own and a
  // global magnification that contradicts the stored false.
  const std::string projected =
      json::write(DockConfig::LegacyAppearanceProjection{dock, 48, true}.encode(),
                  json::WriterOptions::settings);
  EXPECT_EQ(readDock(projected), dock);
}

TEST(DockConfigWriting, ANonFiniteSizeFailsTheWrite) {
  DockConfig dock = testing::plainDock();
  // The setter accepts NaN, so the fault surfaces only on writing. JSON has no form for NaN, and
  // failing is better than storing a text that cannot be read back.
  dock.setIconSize(std::numeric_limits<double>::quiet_NaN());
  EXPECT_THROW(json::write(dock.encode(), json::WriterOptions::settings), EncodingError);
}

}  // namespace
}  // namespace vidoduro
