/*
 * Checks how a settings document answers questions about its docks and tabs without changing them.
 * The first test pins the values of a fresh document and its equality; the others build small
 * documents from the tabtest helpers and compare the layout or docks returned. Two rules for
 * picking a primary tab meet here: the shared layout demands exactly one match, while looking up a
 * set's active layout takes the first.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {
namespace {

using namespace tabtest;

TEST(DockSettingsRecord, DefaultDocument) {
  const DockSettings a;
  const DockSettings b;
  EXPECT_NE(a, b);  // fresh document, set and tab identities
  EXPECT_NE(a.documentID, b.documentID);
  EXPECT_EQ(a.version, 5);
  EXPECT_EQ(a.schemaVersion, 5);
  EXPECT_EQ(a.schema, "pelmora-tabs");
  EXPECT_TRUE(a.docks.empty());
  ASSERT_EQ(a.sharedTabs.tabs.size(), 1u);
  EXPECT_EQ(a.sharedTabs.tabs[0].name, "Dock");
  EXPECT_EQ(a.sharedTabs.tabs[0].id, a.sharedTabs.primaryTabID);
  EXPECT_TRUE(a.sharedLayout().items.empty());
  EXPECT_EQ(a.autohideHideDelay, 0.1);
  EXPECT_EQ(a.windowPreviewSize, 220);
  EXPECT_EQ(a.stackIconSize, 64);
  EXPECT_EQ(a.presetSwitching, PresetSwitching::manual);
  EXPECT_EQ(a.cameraHousingMode, CameraHousingMode::show);
  EXPECT_FALSE(a.windowSwitcherShortcut.has_value());
  EXPECT_FALSE(a.didOnboard);

  DockSettings same = a;
  EXPECT_EQ(same, a);
  same.documentID = b.documentID;
  EXPECT_NE(same, a);
  // NaN is unequal to itself, so this fails if equality is ever taken from raw bytes or from a
  // same-object shortcut.
  DockSettings nan = a;
  nan.stackIconSize = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(nan, nan);  // doubles compare by value

  // Enum names match by exact case: "ask" parses, "Ask" gives no value.
  EXPECT_FALSE(fromName<PresetSwitching>("Ask").has_value());
  EXPECT_EQ(fromName<PresetSwitching>("ask"), PresetSwitching::ask);
}

TEST(DockSettingsRecord, SharedLayoutNeedsExactlyOnePrimaryTab) {
  DockSettings s = document();
  s.sharedTabs = set(10, {tab(11, apps(1, 100)), tab(11, apps(2, 110))});
  EXPECT_TRUE(s.sharedLayout().items.empty());
  // Both tabs carry id 11, so the primary is ambiguous: reading gives an empty layout and writing
  // changes nothing, which the untouched apps(1, 100) shows.
  s.setSharedLayout(apps(3, 120));
  EXPECT_EQ(s.sharedTabs.tabs[0].layout, apps(1, 100));
  // The other way to miss "exactly one": no tab has id 99, so zero tabs match.
  s.sharedTabs.primaryTabID = uuid(99);
  EXPECT_TRUE(s.sharedLayout().items.empty());
  s.sharedTabs = set(10, {tab(11, apps(1, 100))});
  s.setSharedLayout(apps(3, 120));
  EXPECT_EQ(s.sharedLayout(), apps(3, 120));
  EXPECT_EQ(s.sharedTabs.tabs[0].contentRevision, 0u);
}

TEST(DockSettingsLookups, DocksOnADisplayInDocumentOrder) {
  DockSettings s = document();
  s.docks.push_back(dock(30, "display-2"));
  s.docks.push_back(dock(31, "display-1", DockEdge::left));
  const auto on1 = s.docksOn("display-1");
  ASSERT_EQ(on1.size(), 2u);
  // Dock 20 comes with document(); it stands before dock 31, which was pushed later.
  EXPECT_EQ(on1[0].id, uuid(20));
  EXPECT_EQ(on1[1].id, uuid(31));
  EXPECT_TRUE(s.docksOn("display-1\x07").empty());  // exact text, nothing cleaned
}

TEST(DockSettingsLookups, LayoutOfADock) {
  DockSettings s = document();
  s.sharedTabs = set(10, {tab(11, apps(1, 100)), tab(12, apps(2, 110))});
  DockConfig shared = dock(30);
  shared.selectedSharedTabID = uuid(12);
  s.docks.push_back(shared);
  // Id 77 names no shared tab, so the lookup takes the primary tab 11 instead of returning an
  // empty layout.
  DockConfig unknownSelection = dock(31);
  unknownSelection.selectedSharedTabID = uuid(77);
  s.docks.push_back(unknownSelection);
  DockConfig mirror = ownDock(32, set(40, {tab(41, apps(1, 300))}));
  mirror.mirrorsSystemDock = true;
  s.docks.push_back(mirror);
  DockConfig uninitialized = dock(33);
  // The flag alone is set and no own tabs are given; the dock then yields an empty layout and
  // doesn't fall back to the shared set.
  uninitialized.usesOwnItems = true;
  s.docks.push_back(uninitialized);

  struct Case {
    const char* name;
    int dockID;
    DockLayout expected;
  };
  const std::vector<Case> cases{
      {"own set, primary tab", 20, apps(2, 200)},
      {"shared set, selected tab", 30, apps(2, 110)},
      {"unknown selection falls back to the primary tab", 31, apps(1, 100)},
      {"a mirror of the macOS Dock shows nothing of the document", 32, {}},
      {"own items with an uninitialized set", 33, {}},
      {"unknown dock", 99, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(s.layoutFor(uuid(c.dockID)), c.expected);
  }
}

TEST(DockSettingsLookups, ActiveLayoutOfASet) {
  const DockTabSet twoPrimaries = set(10, {tab(11, apps(1, 100)), tab(11, apps(2, 110))});
  EXPECT_EQ(DockSettings::activeLayout(twoPrimaries, std::nullopt), apps(1, 100));
  // Unlike sharedLayout, a duplicate id is accepted here, and the first tab wins with or without a
  // selection.
  EXPECT_EQ(DockSettings::activeLayout(twoPrimaries, uuid(11)), apps(1, 100));
  DockTabSet noPrimary = twoPrimaries;
  noPrimary.primaryTabID = uuid(99);
  EXPECT_TRUE(DockSettings::activeLayout(noPrimary, uuid(98)).items.empty());
  // A valid selection is enough even when the primary id matches no tab; only when both miss is
  // the result empty.
  EXPECT_EQ(DockSettings::activeLayout(noPrimary, uuid(11)), apps(1, 100));
}

}  // namespace
}  // namespace vidoduro
