/*
 * Pins down how a dock configuration keeps its stored options consistent: lists assigned through
 * the tab set, the older size setters alongside appearanceOverrides, and options that are stored
 * as absent when they equal their default. Docks come from plainDock and item lists from listOf; a
 * test then edits a dock and reads it back through the accessors, or compares it whole with a copy
 * taken earlier. Those whole comparisons depend on equality noticing edits, which a table of edits
 * checks separately. The closing tests cover the full-screen rules and the order of the
 * enumeration names.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Content/DockConfigTestSupport.hpp"
#include "VidoDuro/Content/DockMode.hpp"
#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Content/WindowPlacementMode.hpp"

namespace vidoduro {
namespace {

using testing::plainDock;
using testing::uuid;

// Ids and paths come from the numbers alone, so separate calls with the same numbers give equal
// layouts, and expectations can build a fresh list to compare with. For example, 2 gives uuid(2)
// and /Applications/A2.app.
DockLayout listOf(std::initializer_list<int> numbers) {
  DockLayout layout;
  for (int n : numbers) {
    layout.items.push_back(DockItem{
        .id = uuid(n), .kind = DockItemKind::app, .path = fmt::format("/Applications/A{}.app", n)});
  }
  return layout;
}

TEST(DockConfigModel, TheInitializerStartsOptionsAbsentAndLinksTheOlderSize) {
  const DockConfig dock = plainDock(std::nullopt, true, 64, false);
  EXPECT_FALSE(dock.ownTabs.isInitialized());
  // Reading works before any tab set exists and gives an empty list, so callers need not check for
  // an initialized set first.
  EXPECT_TRUE(dock.items().items.empty());
  EXPECT_EQ(dock.selectedOwnTabID, std::nullopt);
  EXPECT_EQ(dock.tabStripVisibility, std::nullopt);
  EXPECT_EQ(dock.tabSwitcher, std::nullopt);
  EXPECT_EQ(dock.floating, std::nullopt);
  EXPECT_EQ(dock.rows, std::nullopt);
  EXPECT_EQ(dock.columns, std::nullopt);
  EXPECT_EQ(dock.captions, std::nullopt);
  EXPECT_EQ(dock.viewMode, std::nullopt);
  EXPECT_EQ(dock.actionPad, std::nullopt);
  ASSERT_TRUE(dock.appearanceOverrides.has_value());
  EXPECT_EQ(*dock.appearanceOverrides,
            (DockAppearanceOverrides{.iconSize = 64, .magnification = false}));
  // The size alone makes no override. The same 64 that became an override above stays out of it
  // when the own-size flag is false.
  EXPECT_EQ(plainDock(std::nullopt, false, 64).appearanceOverrides->iconSize, std::nullopt);
}

TEST(DockConfigModel, AssigningAListToAnUninitializedDockMakesOneTabNamedDock) {
  DockConfig dock = plainDock();
  dock.setItems(listOf({1, 2}));
  const DockTabSet* set = dock.ownTabs.set();
  // An assertion that stops the test, because the lines below dereference the pointer and index
  // the first tab.
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->tabs.size(), 1u);
  const DockTab& tab = set->tabs[0];
  EXPECT_EQ(tab.name, "Dock");
  EXPECT_EQ(tab.color, std::nullopt);
  EXPECT_EQ(tab.runningApps, RunningAppsChoice::inherit);
  // Creating the tab does not count as an edit, so its revision starts at 0. The next test shows a
  // later change raising it to 1.
  EXPECT_EQ(tab.contentRevision, 0u);
  EXPECT_EQ(set->primaryTabID, tab.id);
  EXPECT_NE(set->id, tab.id);
  EXPECT_EQ(dock.items(), listOf({1, 2}));
}

TEST(DockConfigModel, AssigningAChangedListRaisesThePrimaryTabsRevision) {
  DockConfig dock = plainDock(listOf({1}));
  // Copied before the edit, to show that a second assignment changes the existing set instead of
  // replacing it with one under a new id.
  const Uuid setID = dock.ownTabs.set()->id;
  dock.setItems(listOf({1, 2}));
  EXPECT_EQ(dock.ownTabs.set()->tabs[0].contentRevision, 1u);
  EXPECT_EQ(dock.ownTabs.set()->id, setID);
  EXPECT_EQ(dock.items(), listOf({1, 2}));
  // The same list again is no edit.
  dock.setItems(listOf({1, 2}));
  EXPECT_EQ(dock.ownTabs.set()->tabs[0].contentRevision, 1u);
}

TEST(DockConfigModel, AssigningAListOnlyTouchesThePrimaryTab) {
  DockConfig dock = plainDock(listOf({1}));
  DockTabSet* set = dock.ownTabs.set();
  DockTab second = set->tabs[0];
  // The copy needs its own id. With the first tab's id kept, two tabs would match primaryTabID and
  // setItems would refuse the list.
  second.id = uuid(50);
  second.name = "Second";
  second.layout = listOf({7});
  set->tabs.insert(set->tabs.begin(), second);  // the primary tab is now at position 1
  dock.setItems(listOf({3}));
  // Writing to the first tab by position would fail here: the tab at position 0 must keep item 7,
  // and only the tab found through primaryTabID receives item 3.
  EXPECT_EQ(dock.ownTabs.set()->tabs[0].layout, listOf({7}));
  EXPECT_EQ(dock.ownTabs.set()->tabs[1].layout, listOf({3}));
  EXPECT_EQ(dock.items(), listOf({3}));
}

TEST(DockConfigModel, AListForASetWithoutUniquePrimaryTabIsRefused) {
  struct Case {
    const char* name;
    void (*spoil)(DockTabSet&);
  };
  const Case cases[] = {
      {"two tabs carry the primary id",
       [](DockTabSet& set) {
         DockTab twin = set.tabs[0];
         twin.name = "Twin";
         set.tabs.push_back(twin);
       }},
      {"no tab carries it", [](DockTabSet& set) { set.primaryTabID = uuid(99); }},
      {"no tabs", [](DockTabSet& set) { set.tabs.clear(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockConfig dock = plainDock(listOf({1}));
    c.spoil(*dock.ownTabs.set());
    // Taken after the set is spoiled, so the comparison at the end shows that the refused call
    // left the dock exactly as it was.
    const DockConfig before = dock;
    // Reading tolerates a missing or ambiguous primary tab and gives an empty list. Only the
    // assignment below throws.
    EXPECT_TRUE(dock.items().items.empty());
    try {
      dock.setItems(listOf({2}));
      ADD_FAILURE() << "the list was accepted";
    } catch (const TabError& error) {
      // Each of the three defects is reported under the same path, the primary id, even when the
      // set has no tabs at all.
      EXPECT_EQ(error, TabError::invalidStructure("ownTabs.set.primaryTabID"));
    }
    EXPECT_EQ(dock, before);
  }
}

TEST(DockConfigModel, AListForATabAtTheLastRevisionIsRefused) {
  DockConfig dock = plainDock(listOf({1}));
  dock.ownTabs.set()->tabs[0].contentRevision = DockTab::maxRevision;
  const DockConfig before = dock;
  // A changed list would need a revision above the maximum. The refusal must come before the
  // layout is stored, or the comparison below would find the new list in place.
  EXPECT_THROW(dock.setItems(listOf({2})), TabError);
  EXPECT_EQ(dock, before);
  EXPECT_NO_THROW(dock.setItems(listOf({1})));  // unchanged: nothing to raise
}

TEST(DockConfigModel, OlderSizeSettersKeepTheOverridesInStep) {
  DockConfig dock = plainDock(std::nullopt, false, 64);
  EXPECT_EQ(dock.appearanceOverrides->iconSize, std::nullopt);
  dock.setUsesOwnIconSize(true);
  // Switching the flag on copies the size already stored, 64, into the override without another
  // call to setIconSize.
  EXPECT_EQ(dock.appearanceOverrides->iconSize, 64.0);
  dock.appearanceOverrides->iconSize = 90;  // an override set elsewhere
  dock.setIconSize(64);                     // unchanged size: the override stays
  EXPECT_EQ(dock.appearanceOverrides->iconSize, 90.0);
  dock.setIconSize(70);
  EXPECT_EQ(dock.appearanceOverrides->iconSize, 70.0);
  EXPECT_EQ(dock.iconSize(), 70.0);
  dock.setUsesOwnIconSize(false);
  EXPECT_EQ(dock.appearanceOverrides->iconSize, std::nullopt);
  dock.setIconSize(80);  // not its own size: the override stays absent
  EXPECT_EQ(dock.appearanceOverrides->iconSize, std::nullopt);

  dock.setMagnification(true);
  EXPECT_EQ(dock.appearanceOverrides->magnification, true);
  dock.setMagnification(std::nullopt);
  EXPECT_EQ(dock.appearanceOverrides->magnification, std::nullopt);

  // A NaN counts as a change.
  DockConfig nan = plainDock(std::nullopt, true, std::numeric_limits<double>::quiet_NaN());
  nan.appearanceOverrides->iconSize = 30;
  nan.setIconSize(std::numeric_limits<double>::quiet_NaN());
  // NaN is unequal even to itself, so the shortcut for an unchanged size does not apply and the 30
  // is overwritten. The check uses isnan because an equality check could not pass.
  EXPECT_TRUE(std::isnan(*nan.appearanceOverrides->iconSize));

  // Without an override set the setters store only their own value.
  DockConfig none = plainDock(std::nullopt, false, 64);
  none.appearanceOverrides.reset();
  none.setUsesOwnIconSize(true);
  none.setIconSize(72);
  none.setMagnification(true);
  EXPECT_EQ(none.appearanceOverrides, std::nullopt);
  EXPECT_TRUE(none.usesOwnIconSize());
  EXPECT_EQ(none.iconSize(), 72.0);
  EXPECT_EQ(none.magnification(), true);
}

TEST(DockConfigModel, ContentSourceFollowsMirroringThenOwnItems) {
  struct Case {
    std::optional<bool> mirrors;
    bool own;
    std::optional<bool> stored;
    DockContentSource source;
  };
  // Mirroring decides first: with mirrors and own both true the source is macOSDock. A mirrors
  // value of false is stored as absent, so false and absent input leave the same dock behind.
  const Case cases[] = {
      {false, true, std::nullopt, DockContentSource::own},
      {std::nullopt, false, std::nullopt, DockContentSource::shared},
      {true, true, true, DockContentSource::macOSDock},
      {true, false, true, DockContentSource::macOSDock},
  };
  for (const Case& c : cases) {
    DockConfig dock(uuid(1), "D", DockEdge::top, DockAlignment::start, true, c.own, std::nullopt,
                    false, 52, std::nullopt, std::nullopt, c.mirrors,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
    EXPECT_EQ(dock.mirrorsSystemDock, c.stored);
    EXPECT_EQ(dock.contentSource(), c.source);
  }
  EXPECT_EQ(caseName(DockContentSource::macOSDock), "macos_dock");
  // The written name differs from the enumerator, and the enumerator's spelling is not accepted as
  // a name.
  EXPECT_EQ(fromName<DockContentSource>("macOSDock"), std::nullopt);
}

TEST(DockConfigModel, RowsAndColumns) {
  const struct {
    std::optional<std::int64_t> rows;
    std::int64_t count;
  } rowCounts[] = {{std::nullopt, 1}, {0, 1}, {1, 1}, {-3, 1}, {3, 3}, {7, 4}};
  for (const auto& c : rowCounts) {
    DockConfig dock = plainDock();
    dock.rows = c.rows;
    // The clamp to 1 through 4 happens on reading: -3 counts as 1 and 7 as 4, while an absent
    // value counts as 1. The raw number stays in rows.
    EXPECT_EQ(dock.rowCount(), c.count);
  }
  // The stored form drops the default of 1 and caps the rest: 9 rows become 4, and 20 columns
  // become 12.
  EXPECT_EQ(DockConfig::storedRows(1), std::nullopt);
  EXPECT_EQ(DockConfig::storedRows(std::nullopt), std::nullopt);
  EXPECT_EQ(DockConfig::storedRows(3), 3);
  EXPECT_EQ(DockConfig::storedRows(9), 4);
  EXPECT_EQ(DockConfig::storedColumns(20), 12);
  EXPECT_EQ(DockConfig::storedColumns(1), std::nullopt);
  EXPECT_EQ(DockConfig::storedColumns(2), 2);
  DockConfig dock = plainDock();
  dock.rows = 9;  // not clamped on assignment
  EXPECT_EQ(dock.rows, 9);
}

TEST(DockConfigModel, TabSwitcherAndSelectionStyle) {
  DockConfig dock = plainDock();
  EXPECT_EQ(dock.effectiveTabSwitcher(), TabSwitcherPlacement::start);
  dock.setEffectiveTabSwitcher(TabSwitcherPlacement::end);
  EXPECT_EQ(dock.tabSwitcher, TabSwitcherPlacement::end);
  dock.setEffectiveTabSwitcher(TabSwitcherPlacement::start);
  // Choosing the default placement clears the option, so an explicit start and an untouched dock
  // are stored alike.
  EXPECT_EQ(dock.tabSwitcher, std::nullopt);

  EXPECT_EQ(dock.tabSelectionStyle(), std::nullopt);
  EXPECT_EQ(dock.effectiveTabSelectionStyle(), DockTabSelectionStyle::tile);
  dock.setTabSelectionStyle(DockTabSelectionStyle::strip);
  // A selection style has no field of its own here; it shows as a pair of options. Strip means an
  // always visible strip with the switcher off, and tile clears both.
  EXPECT_EQ(dock.tabStripVisibility, TabStripVisibility::always);
  EXPECT_EQ(dock.tabSwitcher, TabSwitcherPlacement::off);
  EXPECT_EQ(dock.effectiveTabSelectionStyle(), DockTabSelectionStyle::strip);
  dock.setEffectiveTabSelectionStyle(DockTabSelectionStyle::tile);
  EXPECT_EQ(dock.tabStripVisibility, std::nullopt);
  EXPECT_EQ(dock.tabSwitcher, std::nullopt);
  dock.tabStripVisibility = TabStripVisibility::onDemand;
  dock.tabSwitcher = TabSwitcherPlacement::off;
  // On demand with the switcher off fits neither style, so the getter reports none instead of the
  // nearest one.
  EXPECT_EQ(dock.tabSelectionStyle(), std::nullopt);
}

TEST(DockConfigModel, FloatingActionPadAndWindowView) {
  DockConfig dock = plainDock();
  EXPECT_FALSE(dock.isFloating());
  dock.floating = DockFloat(0.5, 0.5);
  EXPECT_TRUE(dock.isFloating());
  // Cleared first, so that the zone alone accounts for the dock floating in the next check.
  dock.floating.reset();
  dock.zone = DockZone(Rect::make(0, 0, 0.3, 0.3));
  EXPECT_TRUE(dock.isFloating());

  EXPECT_FALSE(dock.isActionPad());
  dock.actionPad = false;
  EXPECT_FALSE(dock.isActionPad());
  dock.actionPad = true;
  EXPECT_TRUE(dock.isActionPad());
}

TEST(DockConfigModel, EqualityCoversEveryMember) {
  const DockConfig base = plainDock(listOf({1}));
  // The entries are plain functions without captures, each run on its own fresh copy of base so
  // that edits do not add up.
  void (*const edits[])(DockConfig&) = {
      [](DockConfig& d) { d.displayUUID = "other"; },
      [](DockConfig& d) { d.edge = DockEdge::right; },
      [](DockConfig& d) { d.ownTabs.set()->tabs[0].name = "Renamed"; },
      [](DockConfig& d) { d.selectedSharedTabID = uuid(3); },
      [](DockConfig& d) { d.appearanceOverrides->spacing = 0.2; },
      [](DockConfig& d) { d.appearanceOverrides.reset(); },
      [](DockConfig& d) {
        d.appearanceOverrides.reset();
        d.setUsesOwnIconSize(true);
      },
      [](DockConfig& d) {
        d.appearanceOverrides.reset();
        d.setIconSize(60);
      },
      [](DockConfig& d) { d.runningAppMonitorScope = RunningAppMonitorScope::dockDisplay; },
      [](DockConfig& d) { d.zone = DockZone(Rect::make(0, 0, 0.5, 0.5)); },
      [](DockConfig& d) { d.windowGrouping = WindowViewGrouping::none; },
      [](DockConfig& d) {
        d.appearanceOverrides.reset();
        d.setMagnification(false);
      },
  };
  int n = 0;
  for (const auto edit : edits) {
    // The entries carry no names, so the trace prints the position counted from 0: a failure under
    // 3 points to the edit of selectedSharedTabID.
    SCOPED_TRACE(n++);
    // The copy must own its tabs. If it shared them with base, renaming a tab through set() would
    // change both docks and they would still compare equal.
    DockConfig changed = base;
    edit(changed);
    EXPECT_NE(changed, base);
  }
}

TEST(FullScreenBehaviorRules, EffectiveAndHidesBar) {
  // With false as the second argument makeRoom falls back to show, while reveal is left alone.
  EXPECT_EQ(effective(FullScreenBehavior::makeRoom, false), FullScreenBehavior::show);
  EXPECT_EQ(effective(FullScreenBehavior::makeRoom, true), FullScreenBehavior::makeRoom);
  EXPECT_EQ(effective(FullScreenBehavior::reveal, false), FullScreenBehavior::reveal);
  const struct {
    FullScreenBehavior behavior;
    // The results expected from hidesBar when its second argument is true and when it is false.
    // Reveal is the one behaviour for which the two differ.
    bool floating, fixed;
  } cases[] = {{FullScreenBehavior::hide, true, true},
               {FullScreenBehavior::reveal, true, false},
               {FullScreenBehavior::show, false, false},
               {FullScreenBehavior::makeRoom, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(caseName(c.behavior));
    EXPECT_EQ(hidesBar(c.behavior, true), c.floating);
    EXPECT_EQ(hidesBar(c.behavior, false), c.fixed);
  }
}

TEST(DockConfigEnumerations, CaseOrdersAndTexts) {
  EXPECT_EQ(CaseNames<DockAlignment>::names,
            (std::array<std::string_view, 3>{"start", "center", "end"}));
  EXPECT_EQ(CaseNames<DockMode>::names,
            (std::array<std::string_view, 2>{"mirrored", "individual"}));
  EXPECT_EQ(CaseNames<FullScreenBehavior>::names,
            (std::array<std::string_view, 4>{"hide", "reveal", "show", "makeRoom"}));
  EXPECT_EQ(CaseNames<TabStripVisibility>::names,
            (std::array<std::string_view, 3>{"always", "onDemand", "never"}));
  EXPECT_EQ(CaseNames<TabSwitcherPlacement>::names,
            (std::array<std::string_view, 3>{"start", "end", "off"}));
  EXPECT_EQ(CaseNames<WindowPlacementMode>::names,
            (std::array<std::string_view, 4>{"system", "clickedDisplay", "mainDisplay",
                                             "specificDisplay"}));
  // Names are matched with their exact letter case. An unknown name gives an empty optional from
  // fromName but an exception when it is read from JSON.
  EXPECT_EQ(fromName<DockAlignment>("Center"), std::nullopt);
  EXPECT_THROW(json::decode<DockAlignment>("\"middle\""), DecodingError);
}

}  // namespace
}  // namespace vidoduro
