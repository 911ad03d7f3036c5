/*
 * Exercises the operations of DockSettings on tabs: walking and mapping all layouts, finding a tab
 * through a ContentContext, and editing it. An edit takes a context made beforehand, which names
 * document, arrangement, set, tab and revision, and then a body that changes the layout or tab.
 * The tests fix the order of the checks around that body by giving documents or contexts two
 * faults and expecting the first. After a failed edit the document is compared with a copy taken
 * before, since a failure must leave nothing half changed.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"

namespace vidoduro {

// Google Test finds PrintTo through the namespace of its argument, so it stands in vidoduro and
// not in the unnamed namespace below. Failed comparisons then show the error's text.
inline void PrintTo(const TabError& e, std::ostream* os) { *os << e.what(); }

namespace {

using namespace tabtest;

// Parsed once, on first use, and handed out by reference for the rest of the run.
const URL& fileURL() {
  static const URL url =
      *URL::parse("file:///Users/u/Library/Application%20Support/Pelmora/settings.tabs-v4.json");
  return url;
}

// Takes the revision the tab has at this moment. A context kept across a successful edit is
// therefore stale, and tests that edit repeatedly call this again for each edit.
ContentContext sharedContext(const DockSettings& s, std::uint64_t generation = 0) {
  return s.context(s.sharedTabs.id, s.sharedTabs.tabs.front().id, ArrangementScope::current(),
                   fileURL(), generation);
}

// The returned body keeps its own copy of n. Choose an n the tab does not use yet, because the
// edited document is validated and a repeated item id fails.
auto addApp(int n) {
  return [n](DockLayout& layout) { layout.items.push_back(app(n)); };
}

TEST(TabLayoutWalk, VisitsCurrentThenPresetsBySlotSharedBeforeOwnSets) {
  DockSettings s = document();
  s.docks.push_back(dock(30, "display-2"));  // uninitialized: contributes nothing
  s.docks.push_back(ownDock(40, set(41, {tab(42), tab(43)}), "display-3"));
  // Stored with slot 3 first, so the expected order, slot 1 before slot 3, cannot come from the
  // order in the vector.
  s.presets = {preset(3, 3000), preset(1, 1000)};
  // Index 0 is the preset of slot 3; its own set 3101 must follow its shared set.
  s.presets[0].content.docks.push_back(ownDock(3100, set(3101, {tab(3102)})));
  const auto records = s.tabLayouts(true);
  std::vector<Uuid> tabs;
  std::vector<std::optional<std::int64_t>> slots;
  for (const auto& r : records) {
    tabs.push_back(r.tabID);
    slots.push_back(r.arrangement.slot());
  }
  // The current arrangement gives 11 from the shared set, 22 from dock 20 and 42 and 43 from dock
  // 40. Slot 1 then gives 1001, and slot 3 gives 3001 and 3102.
  EXPECT_EQ(tabs, (std::vector<Uuid>{uuid(11), uuid(22), uuid(42), uuid(43), uuid(1001), uuid(3001),
                                     uuid(3102)}));
  EXPECT_EQ(slots, (std::vector<std::optional<std::int64_t>>{std::nullopt, std::nullopt,
                                                             std::nullopt, std::nullopt, 1, 3, 3}));
  EXPECT_EQ(records[2].setID, uuid(41));
  EXPECT_EQ(records[0].layout, s.sharedTabs.tabs[0].layout);
  // Without presets the last three of the seven records fall away.
  EXPECT_EQ(s.tabLayouts(false).size(), 4u);
}

TEST(TabLayoutWalk, MapsEveryLayoutOnACopyAndStopsAtTheFirstError) {
  DockSettings s = document();
  s.presets = {preset(1, 1000)};
  const DockSettings before = s;
  const DockSettings mapped =
      s.mapTabLayouts([](const DockLayout&, const ArrangementScope&, const Uuid&, const Uuid&) {
        return DockLayout{};
      });
  for (const auto& r : mapped.tabLayouts(true)) EXPECT_TRUE(r.layout.items.empty());
  EXPECT_EQ(s, before);

  // The document has three layouts here: tabs 11, 22 and 1001. The throw on the third comes after
  // two were already mapped, and the source must still be unchanged.
  int visits = 0;
  EXPECT_THROW(
      s.mapTabLayouts([&](const DockLayout& l, const ArrangementScope&, const Uuid&, const Uuid&) {
        if (++visits == 3) throw std::runtime_error("third");
        return l;
      }),
      std::runtime_error);
  EXPECT_EQ(visits, 3);
  EXPECT_EQ(s, before);
}

TEST(TabIconAssets, KeepsOnlyReferencedAssets) {
  DockSettings s = document();
  s.sharedTabs.tabs[0].layout.items[0].iconAssetID = "kept";
  // This reference sits on a member of a group in a dock's own set, so the search has to go into
  // groups and beyond the shared set.
  DockItem member = app(500);
  member.iconAssetID = "member";
  s.docks[0].ownTabs.set()->tabs[0].layout.items.push_back(DockItem{
      .id = uuid(501), .kind = DockItemKind::group, .members = std::vector<DockItem>{member}});
  s.appIconAssets = {{"kept", "AAAA"}, {"member", "BBBB"}, {"orphan", "CCCC"}};
  EXPECT_EQ(s.appIconReferences(), (std::set<std::string>{"kept", "member"}));
  s.reclaimAppIconAssets();
  EXPECT_EQ(s.appIconAssets.size(), 2u);
  EXPECT_EQ(s.appIconAssets.count("orphan"), 0u);
}

TEST(TabLookup, ContextNamesDocumentRevisionAndCallerCounters) {
  DockSettings s = document();
  s.sharedTabs.tabs[0].contentRevision = 41;
  const ContentContext c = sharedContext(s, 7);
  EXPECT_EQ(c.store, (StoreIdentity{uuid(1), fileURL()}));
  EXPECT_EQ(c.contentRevision, 41u);
  EXPECT_EQ(c.arrangementGeneration, 7u);
  EXPECT_EQ(s.layout(c), s.sharedTabs.tabs[0].layout);
  // The same call reaches a dock's own set; the set id alone tells which set of the arrangement is
  // meant.
  const ContentContext own =
      s.context(uuid(21), uuid(22), ArrangementScope::current(), fileURL(), 0);
  EXPECT_EQ(s.layout(own), s.docks[0].ownTabs.set()->tabs[0].layout);
}

TEST(TabLookup, FailuresOfTheLookup) {
  DockSettings s = document();
  // Slot 2 is held by two presets on purpose, and slot 3 by none.
  s.presets = {preset(1, 1000), preset(2, 2000), preset(2, 2500)};
  struct Case {
    const char* name;
    ArrangementScope scope;
    int set, tab;
    TabError expected;
  };
  // A slot held twice is an error even though set 2000 exists in just one of the two presets. Sets
  // and tabs are sought strictly inside the named scope: set 1000 belongs to preset 1, and tab 22
  // to set 21, not to set 10.
  const Case cases[] = {
      {"no preset holds the slot", ArrangementScope::preset(3), 1000, 1001, TabError::missingSet()},
      {"slot held twice", ArrangementScope::preset(2), 2000, 2001,
       TabError::invalidStructure("presets.slot")},
      {"unknown set", ArrangementScope::current(), 99, 11, TabError::missingSet()},
      {"set of another arrangement", ArrangementScope::current(), 1000, 1001,
       TabError::missingSet()},
      {"unknown tab", ArrangementScope::current(), 10, 99, TabError::missingTab()},
      {"tab of the other set", ArrangementScope::current(), 10, 22, TabError::missingTab()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tabErrorOf([&] { s.context(uuid(c.set), uuid(c.tab), c.scope, fileURL(), 0); }),
              c.expected);
  }
  // The ids that failed under the current arrangement are found once the scope names preset 1.
  EXPECT_EQ(
      s.context(uuid(1000), uuid(1001), ArrangementScope::preset(1), fileURL(), 0).contentRevision,
      0u);

  // Two docks now carry set id 21. Tab 22 is in just one of them, but the lookup does not use that
  // to choose and reports the repeated id.
  DockSettings twin = document();
  twin.docks.push_back(ownDock(30, set(21, {tab(23)}), "display-2"));
  EXPECT_EQ(tabErrorOf([&] {
              twin.context(uuid(21), uuid(22), ArrangementScope::current(), fileURL(), 0);
            }),
            TabError::invalidStructure("sets.id"));
  DockSettings repeated = document();
  repeated.sharedTabs.tabs.push_back(tab(11));
  EXPECT_EQ(tabErrorOf([&] {
              repeated.context(uuid(10), uuid(11), ArrangementScope::current(), fileURL(), 0);
            }),
            TabError::invalidStructure("tabs.id"));
}

TEST(TabUsage, CountsTheOtherTabsOfTheSet) {
  DockSettings s = document();
  // The tab named by the context is left out, and the dock's own set does not count towards the
  // shared one, so a single shared tab gives zero.
  EXPECT_EQ(s.usageOfOtherTabs(sharedContext(s)), (DockSettings::Usage{0, 0}));
  // Three apps and a group make four tiles, and the group's two apps count separately as members:
  // {4, 2}.
  DockLayout second = apps(3, 500);
  second.items.push_back(
      DockItem{.id = uuid(510), .kind = DockItemKind::group, .members = apps(2, 520).items});
  s.sharedTabs.tabs.push_back(tab(12, second));
  EXPECT_EQ(s.usageOfOtherTabs(sharedContext(s)), (DockSettings::Usage{4, 2}));
}

TEST(TabEdits, LayoutEditRaisesTheRevisionAndMakesTheContextStale) {
  DockSettings s = document();
  s.sharedTabs.tabs[0].contentRevision = 5;
  const ContentContext c = sharedContext(s);
  s.updateLayout(c, addApp(700));
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 6u);
  EXPECT_EQ(s.sharedTabs.tabs[0].layout.items.back().id, uuid(700));
  const DockSettings after = s;
  // The context still says revision 5 while the tab is at 6.
  EXPECT_EQ(tabErrorOf([&] { s.updateLayout(c, addApp(701)); }), TabError::staleContent());
  EXPECT_EQ(s, after);
  // A context ahead of the document is stale too.
  ContentContext ahead = sharedContext(s);
  // Now 7 against 6: the revisions must be equal, so a newer context does not pass either.
  ahead.contentRevision += 1;
  EXPECT_EQ(tabErrorOf([&] { s.updateLayout(ahead, addApp(701)); }), TabError::staleContent());
}

TEST(TabEdits, CallerCountersAndURLAreNotCompared) {
  DockSettings s = document();
  ContentContext c1 = sharedContext(s, 1);
  ContentContext c2 = sharedContext(s, 2);
  // The contexts differ in generation and file URL, yet the edit goes through, because the
  // document is identified by its id.
  c2.store.effectiveURL = *URL::parse("file:///elsewhere/other.json");
  EXPECT_NE(c1, c2);
  s.updateLayout(c2, addApp(700));
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 1u);
}

TEST(TabEdits, WrongDocumentIsReportedBeforeTheLookup) {
  DockSettings s = document();
  ContentContext c = sharedContext(s);
  c.store.documentID = uuid(2);
  // A second fault: set 999 does not exist. Getting wrongDocument shows that the document id is
  // compared before the set is sought.
  c.setID = uuid(999);
  EXPECT_EQ(tabErrorOf([&] { s.updateLayout(c, addApp(700)); }), TabError::wrongDocument());
  EXPECT_EQ(tabErrorOf([&] { s.layout(c); }), TabError::wrongDocument());
}

TEST(TabEdits, AnInvalidResultLeavesTheDocumentAsItWas) {
  DockSettings s = document();
  // The first tab has 2 apps and this one 298, exactly the limit of 300, so the document is valid
  // until the body adds one more.
  s.sharedTabs.tabs.push_back(tab(12, apps(298, 1000)));  // 300 tiles in the set
  const DockSettings before = s;
  bool ran = false;
  EXPECT_EQ(tabErrorOf([&] {
              s.updateLayout(sharedContext(s), [&](DockLayout& l) {
                ran = true;
                l.items.push_back(app(700));
              });
            }),
            TabError::capacityExceeded("sharedTabs.items", 300, 301));
  // The body did run, so the limit was found on its result, and that result was then dropped.
  EXPECT_TRUE(ran);
  EXPECT_EQ(s, before);
}

TEST(TabEdits, BodyErrorsPassUnchangedAndChangeNothing) {
  DockSettings s = document();
  const DockSettings before = s;
  EXPECT_THROW(s.updateLayout(sharedContext(s),
                              [](DockLayout& l) {
                                // Clears the layout before throwing, so a body working directly on
                                // the document would leave visible damage.
                                l.items.clear();
                                throw std::logic_error("body");
                              }),
               std::logic_error);
  EXPECT_EQ(s, before);
}

TEST(TabEdits, AnInvalidDocumentIsRefusedBeforeTheLookup) {
  DockSettings s = document();
  s.docks.push_back(ownDock(30, set(21, {tab(23)}), "display-2"));
  bool ran = false;
  // Put together by hand because s.context itself would throw on this document, whose set id 21
  // occurs twice.
  const ContentContext c{StoreIdentity{s.documentID, fileURL()},
                         ArrangementScope::current(),
                         uuid(21),
                         uuid(22),
                         0,
                         0};
  // The path is the validator's, not the sets.id of the lookup, so the whole document is checked
  // first and the body is never reached.
  EXPECT_EQ(tabErrorOf([&] { s.updateLayout(c, [&](DockLayout&) { ran = true; }); }),
            TabError::invalidStructure("docks[1].ownTabs.set.id"));
  EXPECT_FALSE(ran);
}

TEST(TabEdits, TopRevisionCannotBeRaised) {
  DockSettings s = document();
  s.sharedTabs.tabs[0].contentRevision = DockTab::maxRevision;
  const DockSettings before = s;
  bool ran = false;
  // Whether the revision can be raised is settled before the body runs, for layout edits and tab
  // edits alike.
  EXPECT_EQ(tabErrorOf([&] { s.updateLayout(sharedContext(s), [&](DockLayout&) { ran = true; }); }),
            TabError::revisionOverflow());
  EXPECT_EQ(tabErrorOf([&] { s.updateTab(sharedContext(s), [&](DockTab&) { ran = true; }); }),
            TabError::revisionOverflow());
  EXPECT_FALSE(ran);
  EXPECT_EQ(s, before);
}

TEST(TabEdits, TabEditKeepsIdentityAndRevision) {
  DockSettings s = document();
  // The body gets the whole tab but may not touch its id or revision; the operation itself raises
  // the revision, here from 0 to 1.
  s.updateTab(sharedContext(s), [](DockTab& t) {
    t.name = "Renamed";
    t.color = TabColor::blue;
  });
  EXPECT_EQ(s.sharedTabs.tabs[0].name, "Renamed");
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 1u);
  const DockSettings before = s;
  EXPECT_EQ(
      tabErrorOf([&] { s.updateTab(sharedContext(s), [](DockTab& t) { t.id = uuid(999); }); }),
      TabError::invalidStructure("tab.id"));
  EXPECT_EQ(tabErrorOf(
                [&] { s.updateTab(sharedContext(s), [](DockTab& t) { t.contentRevision += 1; }); }),
            TabError::invalidStructure("tab.contentRevision"));
  // Both fields are changed, the revision from 1 to 0, and the id is the one reported.
  EXPECT_EQ(tabErrorOf([&] {
              s.updateTab(sharedContext(s), [](DockTab& t) {
                t.id = uuid(999);
                t.contentRevision = 0;
              });
            }),
            TabError::invalidStructure("tab.id"));
  // A bad name is found by the validation of the whole document, so its path starts at sharedTabs
  // and not at tab.
  EXPECT_EQ(
      tabErrorOf([&] { s.updateTab(sharedContext(s), [](DockTab& t) { t.name = "bad\n"; }); }),
      TabError::invalidStructure("sharedTabs.tabs[0].name"));
  EXPECT_EQ(s, before);
}

TEST(TabEdits, PresetTabsAreEditedInPlace) {
  DockSettings s = document();
  // Slot 1 lies at index 1, so an edit that took the slot for an index would miss.
  s.presets = {preset(2, 2000), preset(1, 1000)};
  const ContentContext c =
      s.context(uuid(1000), uuid(1001), ArrangementScope::preset(1), fileURL(), 0);
  s.updateLayout(c, addApp(700));
  EXPECT_EQ(s.presets[1].content.sharedTabs.tabs[0].contentRevision, 1u);
  EXPECT_EQ(s.presets[1].content.sharedTabs.tabs[0].layout.items.size(), 2u);
  // The builders give the same ids on each call, so a newly built value serves as the untouched
  // original.
  EXPECT_EQ(s.presets[0], preset(2, 2000));
  EXPECT_EQ(s.sharedTabs, document().sharedTabs);
}

TEST(TabEdits, ShownTabOfADock) {
  DockSettings s = document();
  // The added docks stand on separate displays, since two docks on one edge of a display would
  // fail validation.
  s.docks.push_back(dock(30, "display-2"));  // shows the shared set
  DockConfig mirror = dock(31, "display-3");
  mirror.mirrorsSystemDock = true;
  s.docks.push_back(mirror);
  s.docks.push_back(ownDock(32, set(33, {tab(34)}), "display-4"));
  // The dock still asks for its own items but has no set to show, so the edit below must fail with
  // missingSet.
  s.docks.back().ownTabs = OwnTabs::uninitialized();

  s.updateShownTab(uuid(20), addApp(700));  // its own set
  EXPECT_EQ(s.docks[0].ownTabs.set()->tabs[0].contentRevision, 1u);
  // A selection that names no shared tab falls back to the primary tab, so the edit lands in tab
  // 11.
  s.docks[1].selectedSharedTabID = uuid(999);  // stale selection: the primary tab
  s.updateShownTab(uuid(30), addApp(701));
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 1u);
  EXPECT_EQ(s.sharedTabs.tabs[0].layout.items.back().id, uuid(701));

  EXPECT_EQ(tabErrorOf([&] { s.updateShownTab(uuid(31), addApp(702)); }), TabError::missingSet());
  EXPECT_EQ(tabErrorOf([&] { s.updateShownTab(uuid(32), addApp(702)); }), TabError::missingSet());
  EXPECT_EQ(tabErrorOf([&] { s.updateShownTab(uuid(99), addApp(702)); }), TabError::missingDock());
}

TEST(DockSettingsRecord, DefaultsAndSharedLayout) {
  const DockSettings a, b;
  // Two default documents are not equal, so a test that needs equal ones must set the ids, as
  // document() does.
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.docks.empty());
  ASSERT_EQ(a.sharedTabs.tabs.size(), 1u);
  EXPECT_EQ(a.sharedTabs.tabs[0].name, "Dock");
  EXPECT_EQ(a.sharedTabs.primaryTabID, a.sharedTabs.tabs[0].id);
  EXPECT_EQ(a.version, 5);
  EXPECT_EQ(a.schemaVersion, 5);

  DockSettings s = document();
  s.setSharedLayout(apps(1, 900));
  EXPECT_EQ(s.sharedLayout(), apps(1, 900));
  // Unlike updateLayout, setSharedLayout leaves the revision alone, so contexts made earlier stay
  // current.
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 0u);
  s.sharedTabs.tabs.push_back(tab(11));  // two tabs carry the primary id
  // With two tabs answering to the primary id there is no single shared layout: reading gives an
  // empty one, and writing does nothing.
  EXPECT_TRUE(s.sharedLayout().items.empty());
  const DockSettings before = s;
  s.setSharedLayout(apps(2, 950));
  EXPECT_EQ(s, before);
}

}  // namespace
}  // namespace vidoduro
