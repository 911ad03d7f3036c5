/*
 * Checks the edits that switch a dock between the shared tabs, tabs of its own and the mirrored
 * macOS Dock, and those that copy content between them. Most tests start from sources(), address
 * docks by uuid and compare whole documents before and after, which shows that a refused edit
 * leaves no partial change. Copies must get new ids while names and paths stay equal.
 * setContentSource, setMode and setUsesOwnItems stay silent when the document cannot be stored,
 * whereas makeOwnList reports a TabError.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

// Shared set 10 (tab 11 with apps 100, 101); dock 30 shows it, dock 31 mirrors the macOS Dock,
// dock 32 is an action pad with its own set.
DockSettings sources() {
  // The order of the push_back calls matters, as tests read docks by position: docks[0] is 30,
  // docks[1] is 31 and docks[2] is 32.
  DockSettings s = emptyDocument();
  s.docks.push_back(dock(30, "A"));
  DockConfig mirror = dock(31, "A", DockEdge::left);
  mirror.mirrorsSystemDock = true;
  s.docks.push_back(mirror);
  DockConfig pad = ownDock(32, set(40, {tab(41, apps(1, 300))}), "A", DockEdge::right);
  pad.zone = DockZone(Rect{{0, 0}, {0.5, 0.5}});
  pad.actionPad = true;
  s.docks.push_back(pad);
  return s;
}

// Needs a shared set with at least one tab holding at least one item: the size checks only compare
// the two sets, then index 0 is read. A failed ASSERT ends this helper, not the calling test.
void expectFreshCopyOfShared(const DockTabSet& copy, const DockTabSet& shared) {
  ASSERT_EQ(copy.tabs.size(), shared.tabs.size());
  EXPECT_NE(copy.id, shared.id);
  EXPECT_NE(copy.tabs[0].id, shared.tabs[0].id);
  EXPECT_EQ(copy.primaryTabID, copy.tabs[0].id);
  EXPECT_EQ(copy.tabs[0].name, shared.tabs[0].name);
  ASSERT_EQ(copy.tabs[0].layout.items.size(), shared.tabs[0].layout.items.size());
  EXPECT_NE(copy.tabs[0].layout.items[0].id, shared.tabs[0].layout.items[0].id);
  EXPECT_EQ(copy.tabs[0].layout.items[0].path, shared.tabs[0].layout.items[0].path);
}

// Walks dock 30 through the sources. Each step builds on the state the previous one left, so the
// steps cannot be reordered.
TEST(ContentSourceEdits, StateTable) {
  DockSettings s = sources();
  // shared -> own: a fresh-id copy of the shared set, a stale selection made the new primary.
  s.docks[0].selectedOwnTabID = uuid(77);
  s.setContentSource(DockContentSource::own, uuid(30), std::nullopt, "General");
  ASSERT_TRUE(s.docks[0].ownTabs.isInitialized());
  // A copy, not a reference: later steps compare the set in the document with this snapshot.
  const DockTabSet own = *s.docks[0].ownTabs.set();
  expectFreshCopyOfShared(own, s.sharedTabs);
  EXPECT_EQ(s.docks[0].selectedOwnTabID, own.primaryTabID);
  EXPECT_TRUE(s.docks[0].usesOwnItems);
  EXPECT_EQ(s.docks[0].contentSource(), DockContentSource::own);

  // own -> macOSDock keeps both sets and the choice; back to shared keeps the own set.
  s.setContentSource(DockContentSource::macOSDock, uuid(30), std::nullopt, "General");
  // Mirroring is a flag on top of the choice between shared and own, so usesOwnItems stays true
  // beneath it.
  EXPECT_EQ(s.docks[0].mirrorsSystemDock, true);
  EXPECT_TRUE(s.docks[0].usesOwnItems);
  s.setContentSource(DockContentSource::shared, uuid(30), std::nullopt, "General");
  // The flag is optional and goes back to nullopt, not false; the two would differ when documents
  // are compared.
  EXPECT_EQ(s.docks[0].mirrorsSystemDock, std::nullopt);
  EXPECT_FALSE(s.docks[0].usesOwnItems);
  EXPECT_EQ(*s.docks[0].ownTabs.set(), own);
  s.setContentSource(DockContentSource::own, uuid(30), apps(1, 900), "General");
  EXPECT_EQ(*s.docks[0].ownTabs.set(), own);  // an initialized set is kept
  EXPECT_EQ(s.docks[0].contentSource(), DockContentSource::own);

  // The same source, an action pad, an unknown dock: nothing changes.
  const DockSettings before = s;
  s.setContentSource(DockContentSource::own, uuid(30), std::nullopt, "General");
  s.setContentSource(DockContentSource::shared, uuid(32), std::nullopt, "General");
  s.setContentSource(DockContentSource::macOSDock, uuid(32), std::nullopt, "General");
  s.setContentSource(DockContentSource::own, uuid(99), std::nullopt, "General");
  EXPECT_EQ(s, before);
}

// When a mirroring dock gets its own set, the list passed in becomes the one tab's content, and
// the shared set is not copied.
TEST(ContentSourceEdits, MirrorToOwnSeedsFromTheMacOSDockList) {
  DockSettings s = sources();
  // 251 characters, the first a control character. It is dropped before the name is cut to 200, so
  // 200 times n remain; cutting first would leave 199.
  const std::string longName = "\x01" + std::string(250, 'n');
  s.setContentSource(DockContentSource::own, uuid(31), apps(2, 900), longName);
  const DockTabSet* own = s.docks[1].ownTabs.set();
  ASSERT_TRUE(own);
  ASSERT_EQ(own->tabs.size(), 1u);
  EXPECT_EQ(own->tabs[0].name, std::string(200, 'n'));
  EXPECT_EQ(own->primaryTabID, own->tabs[0].id);
  EXPECT_EQ(own->tabs[0].contentRevision, 0u);
  ASSERT_EQ(own->tabs[0].layout.items.size(), 2u);
  EXPECT_EQ(own->tabs[0].layout.items[0].path, app(900).path);
  EXPECT_NE(own->tabs[0].layout.items[0].id, app(900).id);
  EXPECT_EQ(s.docks[1].contentSource(), DockContentSource::own);

  // setUsesOwnItems takes no list, so even a mirroring dock is seeded from the shared set.
  DockSettings withoutList = sources();
  withoutList.setUsesOwnItems(true, uuid(31));
  expectFreshCopyOfShared(*withoutList.docks[1].ownTabs.set(), withoutList.sharedTabs);
}

// Two ways to the same silent result: a document that is already invalid, and a valid one that the
// edit would make invalid.
TEST(ContentSourceEdits, CheckedCommitIsSilentWhenTheDocumentDoesNotStore) {
  // Before: a shared set with two tabs of one id does not store.
  DockSettings broken = sources();
  broken.sharedTabs.tabs.push_back(broken.sharedTabs.tabs[0]);
  const DockSettings brokenBefore = broken;
  broken.setMode(DockMode::individual);
  broken.setUsesOwnItems(true, uuid(30));
  EXPECT_EQ(broken, brokenBefore);

  // After: an own list seeded with more tiles than one list may hold.
  DockSettings s = sources();
  const DockSettings before = s;
  s.setContentSource(DockContentSource::own, uuid(31), apps(301, 1000), "General");
  EXPECT_EQ(s, before);
}

TEST(ContentSourceEdits, SetModeSwitchesEveryDockButPads) {
  DockSettings s = sources();
  // Dock 30 shows the shared set and dock 31 mirrors, so no single mode describes them.
  EXPECT_EQ(s.uniformMode(), std::nullopt);  // mixed
  s.setMode(DockMode::individual);
  EXPECT_EQ(s.docks[0].contentSource(), DockContentSource::own);
  EXPECT_EQ(s.docks[1].contentSource(), DockContentSource::own);
  // The pad still has set 40, which shows that it was passed over and not given a fresh copy.
  EXPECT_EQ(s.docks[2].ownTabs.set()->id, uuid(40));
  EXPECT_EQ(s.uniformMode(), DockMode::individual);
  s.setMode(DockMode::mirrored);
  EXPECT_EQ(s.uniformMode(), DockMode::mirrored);
  // Docks 30 and 31; the pad is not counted.
  EXPECT_EQ(s.docksShowingSharedList().size(), 2u);
  EXPECT_EQ(s.docks[2].contentSource(), DockContentSource::own);  // the pad stays

  // Mirroring matches neither mode, so a lone mirroring dock has no uniform mode.
  DockSettings mirrors = emptyDocument();
  mirrors.docks = {dock(30, "A")};
  mirrors.docks[0].mirrorsSystemDock = true;
  EXPECT_EQ(mirrors.uniformMode(), std::nullopt);
  mirrors.docks[0].actionPad = true;
  EXPECT_EQ(mirrors.uniformMode(), std::nullopt);  // only pads
}

// An unknown id gives false or an empty layout, not an error. Dock 31 still answers with the
// shared layout when asked for its shared selection, but it has no shown tab while it mirrors.
TEST(ContentSourceEdits, QueriesOfUnknownAndMirroringDocks) {
  const DockSettings s = sources();
  EXPECT_TRUE(s.isMirroringSystemDock(uuid(31)));
  EXPECT_FALSE(s.isMirroringSystemDock(uuid(30)));
  EXPECT_FALSE(s.isMirroringSystemDock(uuid(99)));
  EXPECT_TRUE(s.sharedSelectionLayout(uuid(99)).items.empty());
  EXPECT_EQ(s.sharedSelectionLayout(uuid(31)), s.sharedTabs.tabs[0].layout);
  EXPECT_FALSE(s.shownTab(uuid(31)));
}

TEST(ContentSourceEdits, AdoptAndResetCopyWithFreshIDs) {
  DockSettings s = sources();
  // Tab 11 goes away when the shared set is replaced below. Dock 30 then has to move to the new
  // primary tab, while dock 31, which selected nothing, stays without a selection.
  s.docks[0].selectedSharedTabID = uuid(11);
  DockSettings unchanged = s;
  s.adoptAsShared(uuid(30));  // no own set
  EXPECT_EQ(s, unchanged);

  s.adoptAsShared(uuid(32));
  EXPECT_NE(s.sharedTabs.id, uuid(40));
  EXPECT_EQ(s.sharedTabs.tabs[0].layout.items[0].path, app(300).path);
  EXPECT_EQ(s.docks[0].selectedSharedTabID, s.sharedTabs.primaryTabID);
  EXPECT_EQ(s.docks[1].selectedSharedTabID, std::nullopt);
  // The pad gives a copy and keeps showing its own set.
  EXPECT_EQ(s.docks[2].contentSource(), DockContentSource::own);

  // Refills the dock's own set from the shared one but does not switch to it: dock 30 still shows
  // the shared set afterwards.
  s.resetToShared(uuid(30));
  expectFreshCopyOfShared(*s.docks[0].ownTabs.set(), s.sharedTabs);
  EXPECT_EQ(s.docks[0].contentSource(), DockContentSource::shared);
}

TEST(ContentSourceEdits, MakeOwnList) {
  // A dock that does not mirror: nothing, no error.
  DockSettings s = sources();
  const DockSettings before = s;
  s.makeOwnList(apps(1, 900), uuid(30), "General");
  EXPECT_EQ(s, before);

  // Uninitialized: one new tab holding the list.
  s.makeOwnList(apps(1, 900), uuid(31), "Mine");
  ASSERT_TRUE(s.docks[1].ownTabs.isInitialized());
  EXPECT_EQ(s.docks[1].ownTabs.set()->tabs[0].name, "Mine");
  EXPECT_EQ(s.docks[1].contentSource(), DockContentSource::own);

  // Initialized: the shown tab's list is replaced and its revision raised.
  DockSettings own = sources();
  own.docks[1].ownTabs = OwnTabs::initialized(set(50, {tab(51, apps(1, 400)), tab(52)}));
  // Selecting the second tab tells "the shown tab" apart from "the first tab"; tab 51 must keep
  // its list.
  own.docks[1].selectedOwnTabID = uuid(52);
  own.makeOwnList(apps(2, 900), uuid(31), "ignored");
  const DockTabSet& set50 = *own.docks[1].ownTabs.set();
  EXPECT_EQ(set50.tabs[0].layout, apps(1, 400));
  EXPECT_EQ(set50.tabs[1].layout.items.size(), 2u);
  EXPECT_EQ(set50.tabs[1].contentRevision, 1u);
  EXPECT_EQ(own.docks[1].contentSource(), DockContentSource::own);

  // An own set that shows no tab: the exact path of the third dock, nothing changed.
  DockSettings third = sources();
  DockConfig mirror = dock(33, "B");
  mirror.mirrorsSystemDock = true;
  mirror.ownTabs = OwnTabs::initialized(set(60, {tab(61)}));
  // No tab has id 69 and none is selected, so there is no shown tab to replace.
  mirror.ownTabs.set()->primaryTabID = uuid(69);
  // Takes the pad's place at index 2. The error path counts positions, so it says docks[2] and not
  // 33.
  third.docks[2] = mirror;
  const DockSettings thirdBefore = third;
  const TabError e = tabErrorOf([&] { third.makeOwnList(apps(1, 900), uuid(33), "General"); });
  EXPECT_EQ(e, TabError::invalidStructure("docks[2].ownTabs.set.primaryTabID"));
  EXPECT_EQ(third, thirdBefore);

  // A list the document cannot hold is refused with the validation's error.
  DockSettings tooMany = sources();
  const DockSettings tooManyBefore = tooMany;
  // The same 301 tiles on the same dock are dropped silently by setContentSource; here the caller
  // gets the error, and the document is unchanged in both cases.
  const TabError capacity =
      tabErrorOf([&] { tooMany.makeOwnList(apps(301, 1000), uuid(31), "General"); });
  EXPECT_EQ(capacity.kind, TabError::Case::capacityExceeded);
  EXPECT_EQ(tooMany, tooManyBefore);
}

TEST(ContentSourceEdits, MirrorSystemDockInFirstDockChoice) {
  const auto docsWith = [] {
    DockSettings s = emptyDocument();
    s.docks = {dock(30, "K", DockEdge::left), dock(31, "K"), dock(32, "L")};
    return s;
  };
  struct Case {
    std::optional<std::string> main;
    int chosen;
  };
  // Docks 30 and 31 are on K, dock 32 on L. K picks 31 and not 30, which sits at the left edge; L
  // picks 32. With no main display, or with M, which has no dock, the choice falls back to the
  // first dock, 30.
  for (const Case& c : std::vector<Case>{{"K", 31}, {std::nullopt, 30}, {"M", 30}, {"L", 32}}) {
    SCOPED_TRACE(c.main.value_or("none"));
    DockSettings s = docsWith();
    EXPECT_EQ(s.mirrorSystemDockInFirstDock(c.main), uuid(c.chosen));
    EXPECT_TRUE(s.isMirroringSystemDock(uuid(c.chosen)));
  }

  DockSettings own = docsWith();
  // One dock with its own items stops the whole edit, even though "K" would have picked dock 31
  // and not this one.
  own.docks[2].usesOwnItems = true;
  const DockSettings before = own;
  EXPECT_EQ(own.mirrorSystemDockInFirstDock("K"), std::nullopt);
  EXPECT_EQ(own, before);

  DockSettings pad = docsWith();
  // A pad in the list also gives no choice, rather than passing on to dock 31.
  pad.docks[0].actionPad = true;
  pad.docks[0].zone = DockZone(Rect{{0, 0}, {0.5, 0.5}});
  EXPECT_EQ(pad.mirrorSystemDockInFirstDock(std::nullopt), std::nullopt);
  EXPECT_EQ(DockSettings().mirrorSystemDockInFirstDock(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace vidoduro
