/*
 * Checks the editing calls of DockSettings: adding, moving, removing and updating docks, and
 * setting icon sizes and appearance overrides. Most tests put docks with known ids into an empty
 * document, run several edits on that one value and compare single fields or the whole document,
 * so later steps build on the state that earlier ones left. One rule runs through them: a display
 * and an edge form a place that the edits never let two edge docks share, while a free dock, which
 * has a zone, holds no place.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

// Having a zone is what makes a dock free, so this one value serves both addFreeDock and the docks
// that tests build by hand.
const DockZone halfZone{Rect{{0.25, 0.25}, {0.5, 0.5}}};

TEST(DockEdits, AddDockGivesAnEdgeDockItsFields) {
  DockSettings s = emptyDocument();
  s.iconSize = 64;
  const auto id = s.addDock("K", DockEdge::left);
  ASSERT_TRUE(id);
  ASSERT_EQ(s.docks.size(), 1u);
  const DockConfig& d = s.docks.back();
  EXPECT_EQ(d.id, *id);
  EXPECT_EQ(d.displayUUID, "K");
  EXPECT_EQ(d.edge, DockEdge::left);
  EXPECT_EQ(d.alignment, DockAlignment::center);
  EXPECT_TRUE(d.enabled);
  EXPECT_FALSE(d.usesOwnItems);
  EXPECT_FALSE(d.ownTabs.isInitialized());
  EXPECT_EQ(d.appearanceOverrides, DockAppearanceOverrides{});
  EXPECT_FALSE(d.usesOwnIconSize());
  EXPECT_EQ(d.iconSize(), 64);
  // The optional members are tested for holding a value, not for being true: an autohide stored as
  // false would fail here too. A new edge dock leaves these choices to the document.
  EXPECT_FALSE(d.autohide || d.rows || d.zone || d.actionPad || d.magnification() ||
               d.mirrorsSystemDock || d.selectedOwnTabID || d.selectedSharedTabID);
  EXPECT_NO_THROW(s.validateTabs());

  EXPECT_FALSE(s.addDock("K", DockEdge::left));  // the place is held
  EXPECT_EQ(s.docks.size(), 1u);
}

TEST(DockEdits, AddFreeDockGivesFreeDocksAndPadsTheirFields) {
  for (const bool pad : {false, true}) {
    SCOPED_TRACE(pad ? "action pad" : "free dock");
    DockSettings s = emptyDocument();
    s.iconSize = 64;
    const auto id = s.addFreeDock("K", halfZone, pad);
    ASSERT_TRUE(id);
    const DockConfig& d = s.docks.back();
    EXPECT_EQ(d.edge, DockEdge::bottom);
    EXPECT_EQ(d.zone, halfZone);
    EXPECT_TRUE(d.usesOwnItems);
    ASSERT_TRUE(d.ownTabs.isInitialized());
    ASSERT_EQ(d.ownTabs.set()->tabs.size(), 1u);
    EXPECT_EQ(d.ownTabs.set()->tabs[0].name, "Dock");
    EXPECT_TRUE(d.ownTabs.set()->tabs[0].layout.items.empty());
    EXPECT_TRUE(d.usesOwnIconSize());
    EXPECT_EQ(d.iconSize(), 64);
    // Comparing the whole set shows that size and magnification are the two overrides written; the
    // others stay unset.
    DockAppearanceOverrides expected;
    expected.iconSize = 64;
    expected.magnification = false;
    EXPECT_EQ(d.appearanceOverrides, expected);
    EXPECT_EQ(d.magnification(), false);
    // An empty optional is not equal to false, so autohide must be stored as off. A free dock gets
    // 2 rows and no pad flag, a pad gets the flag and no rows.
    EXPECT_EQ(d.autohide, false);
    EXPECT_EQ(d.rows, pad ? std::nullopt : std::optional<std::int64_t>(2));
    EXPECT_EQ(d.actionPad, pad ? std::optional<bool>(true) : std::nullopt);
    EXPECT_NO_THROW(s.validateTabs());
  }
}

TEST(DockEdits, FreeDocksNeverBlockAndTheDocumentHoldsAtMost64) {
  DockSettings s = emptyDocument();
  ASSERT_TRUE(s.addFreeDock("K", halfZone, false));
  EXPECT_TRUE(s.addDock("K", DockEdge::bottom));  // a free dock holds no place
  while (s.docks.size() < 63) ASSERT_TRUE(s.addFreeDock("K", halfZone, true));
  EXPECT_TRUE(s.addDock("K", DockEdge::top));  // the 64th
  // Both kinds of dock count towards the limit: one free dock, one edge dock, 61 pads up to 63,
  // then the top dock. The left edge is still free, so the refusal below comes from the limit
  // alone, and it must leave the document equal to this copy.
  const DockSettings full = s;
  EXPECT_FALSE(s.addDock("K", DockEdge::left));
  EXPECT_FALSE(s.addFreeDock("K", halfZone, false));
  EXPECT_EQ(s, full);
}

TEST(DockEdits, DockOnAPlaceSkipsFreeDocks) {
  DockSettings s = emptyDocument();
  // Dock 30 is first in the list but has a zone, so the lookup passes over it and answers with 31,
  // the first edge dock on the place.
  s.docks = {dock(30, "K", DockEdge::bottom, halfZone), dock(31, "K"), dock(32, "K")};
  ASSERT_TRUE(s.dock("K", DockEdge::bottom));
  EXPECT_EQ(s.dock("K", DockEdge::bottom)->id, uuid(31));
  EXPECT_FALSE(s.dock("K", DockEdge::top));
}

TEST(DockEdits, MoveDockSwapsWithTheEdgeDockOnTheTarget) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A"), dock(31, "B", DockEdge::left), dock(32, "B", DockEdge::left, halfZone)};
  // Dock 30 takes B left, and dock 31, which held it, receives the place that 30 gave up, A
  // bottom.
  s.moveDock(uuid(30), "B", DockEdge::left);
  EXPECT_EQ(s.docks[0].displayUUID, "B");
  EXPECT_EQ(s.docks[0].edge, DockEdge::left);
  EXPECT_EQ(s.docks[1].displayUUID, "A");
  EXPECT_EQ(s.docks[1].edge, DockEdge::bottom);
  EXPECT_EQ(s.docks[2].displayUUID, "B");  // the free dock is not swapped

  // Onto a free place it only moves; a free dock keeps its zone and never swaps.
  s.moveDock(uuid(30), "C", DockEdge::top);
  EXPECT_EQ(s.docks[0].displayUUID, "C");
  EXPECT_EQ(s.docks[1].displayUUID, "A");
  // Dock 31 holds A bottom, yet the free dock can go there without pushing it away.
  s.moveDock(uuid(32), "A", DockEdge::bottom);
  EXPECT_EQ(s.docks[2].displayUUID, "A");
  EXPECT_EQ(s.docks[2].zone, halfZone);
  EXPECT_EQ(s.docks[1].displayUUID, "A");
  EXPECT_EQ(s.docks[1].edge, DockEdge::bottom);

  const DockSettings before = s;
  s.moveDock(uuid(99), "A", DockEdge::left);
  s.removeDock(uuid(99));
  EXPECT_EQ(s, before);
}

TEST(DockEdits, RemoveDockTouchesNothingElse) {
  DockSettings s = document();
  s.presets = {preset(1, 500)};
  know(s, "display-1", "Studio");
  s.docks.push_back(dock(30, "display-1", DockEdge::left));
  DockSettings expected = s;
  // Dock 20 is the first one of the document, so erasing the first entry gives the expected
  // result. Comparing whole documents also covers the presets, the known displays and dock 30.
  expected.docks.erase(expected.docks.begin());
  s.removeDock(uuid(20));
  EXPECT_EQ(s, expected);
}

TEST(DockEdits, UpdateDockKeepsTheIDAndNeverSharesAPlace) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A"), dock(31, "A", DockEdge::left), dock(32, "B", DockEdge::top, halfZone)};

  // The edit is taken over in parts: the new id and the held place are refused, while the
  // alignment set in the same callback stays.
  s.updateDock(uuid(31), [](DockConfig& d) {
    d.id = uuid(99);
    d.edge = DockEdge::bottom;  // held by dock 30
    d.alignment = DockAlignment::end;
  });
  EXPECT_EQ(s.docks[1].id, uuid(31));
  EXPECT_EQ(s.docks[1].edge, DockEdge::left);
  EXPECT_EQ(s.docks[1].alignment, DockAlignment::end);  // the other change is kept
  EXPECT_EQ(s.docks[0].edge, DockEdge::bottom);         // the other dock is not moved

  // A free dock whose zone the edit clears on a held place stays free where it was.
  s.docks[2].displayUUID = "A";
  s.docks[2].edge = DockEdge::bottom;
  // Without its zone dock 32 would become an edge dock on A bottom, which dock 30 holds. The zone
  // therefore comes back, but switching the dock off is kept.
  s.updateDock(uuid(32), [](DockConfig& d) {
    d.zone.reset();
    d.enabled = false;
  });
  EXPECT_EQ(s.docks[2].zone, halfZone);
  EXPECT_EQ(s.docks[2].displayUUID, "A");
  EXPECT_FALSE(s.docks[2].enabled);
  EXPECT_NO_THROW(s.validateTabs());

  // Onto a free place the edit moves it.
  s.updateDock(uuid(31), [](DockConfig& d) { d.edge = DockEdge::right; });
  EXPECT_EQ(s.docks[1].edge, DockEdge::right);

  const DockSettings before = s;
  bool called = false;
  // For an unknown id the callback must not run at all, as there is no dock to hand to it.
  s.updateDock(uuid(98), [&](DockConfig&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_EQ(s, before);
}

TEST(DockEdits, UpdateDockNormalisesTheDocument) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A")};
  s.updateDock(uuid(30), [](DockConfig& d) {
    d.appearanceOverrides = DockAppearanceOverrides{};
    d.appearanceOverrides->spacing = 9;
  });
  // The spacing of 9 is cut to the upper end of its range although the callback wrote it straight
  // into the dock.
  EXPECT_EQ(s.docks[0].appearanceOverrides->spacing, DockSettings::spacingRange.upperBound);
}

TEST(DockEdits, SetIconSizeGoesToTheDockOrTheDocument) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A"), dock(31, "A", DockEdge::left)};
  s.docks[1].setUsesOwnIconSize(true);
  // Dock 31 has its own size, so 70 goes to both its older size field and its override, and the
  // document stays at 52.
  s.setIconSize(70, uuid(31));
  EXPECT_EQ(s.docks[1].iconSize(), 70);
  EXPECT_EQ(s.docks[1].appearanceOverrides->iconSize, 70);
  EXPECT_EQ(s.iconSize, 52);
  EXPECT_EQ(s.iconSizeFor(uuid(31)), 70);

  s.setIconSize(500, uuid(30));  // follows the document: the document's size, clamped
  EXPECT_EQ(s.iconSize, 128);
  EXPECT_EQ(s.docks[1].iconSize(), 70);
  // An unknown id also sets the document's size; infinity is not clamped to 128 but becomes 24,
  // the lower end.
  s.setIconSize(std::numeric_limits<double>::infinity(), uuid(99));
  EXPECT_EQ(s.iconSize, 24);
}

TEST(DockEdits, SetAppearanceOverride) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A")};
  s.docks[0].appearanceOverrides.reset();
  s.roundness = 0.2;
  // With no override set present, the first override creates one filled from the look in effect,
  // so the roundness of 0.2 and the size of 52 are fixed in the dock along with the label choice.
  s.setAppearanceOverride(false, uuid(30), &DockAppearanceOverrides::showLabels);
  const auto& filled = *s.docks[0].appearanceOverrides;
  EXPECT_EQ(filled.showLabels, false);
  EXPECT_EQ(filled.roundness, 0.2);  // filled from what the dock showed
  EXPECT_EQ(filled.iconSize, 52);

  s.setAppearanceOverride(90, uuid(30), &DockAppearanceOverrides::iconSize);
  EXPECT_TRUE(s.docks[0].usesOwnIconSize());
  EXPECT_EQ(s.docks[0].iconSize(), 90);
  EXPECT_EQ(s.docks[0].appearanceOverrides->iconSize, 90);
  // Clearing the override turns the own size off but leaves 90 in the older field, so iconSize()
  // and the effective size from iconSizeFor differ: 90 against 52.
  s.setAppearanceOverride(std::nullopt, uuid(30), &DockAppearanceOverrides::iconSize);
  EXPECT_FALSE(s.docks[0].usesOwnIconSize());
  EXPECT_EQ(s.docks[0].iconSize(), 90);
  EXPECT_EQ(s.iconSizeFor(uuid(30)), 52);

  s.setAppearanceOverride(false, uuid(30), &DockAppearanceOverrides::magnification);
  EXPECT_EQ(s.docks[0].magnification(), false);
  EXPECT_FALSE(s.magnificationFor(uuid(30)));

  const DockSettings before = s;
  s.setAppearanceOverride(true, uuid(99), &DockAppearanceOverrides::showBadges);
  EXPECT_EQ(s, before);
  EXPECT_EQ(s.tabStripVisibilityFor(uuid(99)), s.tabStripVisibility);
  EXPECT_EQ(s.autohideFor(uuid(99)), s.autohide);
}

}  // namespace
}  // namespace vidoduro
