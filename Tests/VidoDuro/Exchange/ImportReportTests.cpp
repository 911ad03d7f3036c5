/*
 * Builds small settings documents and checks two things an import reports: how much content the
 * tabs hold and which switches differ. contentCounts() sorts what it finds into tabs shown by a
 * dock, tabs that lie dormant and tabs inside presets, so each row pairs a list of docks with
 * three sums over the same shared set. changedSwitches() compares a base document with an edited
 * copy and returns key names. The last test pins the values a report starts with.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ExchangeTestSupport.hpp"
#include "VidoDuro/Exchange/SettingsImport.hpp"

namespace vidoduro {
namespace {

using namespace exchangetest;

// A shared set 10 of three tabs: 11 (primary, two apps), 12 (one group of three members), 13
// (empty).
DockTabSet sharedSet() {
  // The group replaces whatever tab(12) came with, so this tab counts as one main item with three
  // members.
  DockTab grouped = tab(12);
  grouped.layout.items = {DockItem::group("G", {app(300), app(301), app(302)})};
  return set(10, {tab(11, apps(2, 100)), grouped, tab(13)});
}

// Without `selected` the dock keeps what dock() gives it; the row with docks 30 and 31 expects
// that to show tab 11.
DockConfig sharedDock(int id, std::optional<int> selected = std::nullopt) {
  DockConfig d = dock(id, "display-1", DockEdge::bottom);
  if (selected) d.selectedSharedTabID = uuid(*selected);
  return d;
}

TEST(ContentCounts, ShownDormantAndPresetTabs) {
  // The order is tabs, main items, members. A group is one main item and its apps count apart, so
  // tab 12 gives {1, 1, 3} and not {1, 3, 0}.
  const ContentCount primary{1, 2, 0}, groupTab{1, 1, 3}, empty{1, 0, 0};
  auto plus = [](std::initializer_list<ContentCount> counts) {
    ContentCount out;
    for (const auto& c : counts) {
      out.tabs += c.tabs;
      out.mainItems += c.mainItems;
      out.members += c.members;
    }
    return out;
  };
  // Mirroring keeps both tabs of set 41 out of the shown count; they land in dormant as {1, 1, 0}
  // and {1, 0, 0}.
  DockConfig mirroring = ownDock(40, set(41, {tab(42, apps(1, 400)), tab(43)}));
  mirroring.mirrorsSystemDock = true;
  DockConfig own = ownDock(50, set(51, {tab(52, apps(1, 500)), tab(53, apps(3, 510))}));
  // Selecting 53 puts its three apps in the shown count as {1, 3, 0} and leaves tab 52 dormant as
  // {1, 1, 0}.
  own.selectedOwnTabID = uuid(53);
  DockConfig sharedWithOwnSet = ownDock(60, set(61, {tab(62, apps(1, 600))}));
  sharedWithOwnSet.usesOwnItems = false;
  DockConfig disabled = sharedDock(70, 12);
  disabled.enabled = false;

  struct Row {
    const char* name;
    std::vector<DockConfig> docks;
    TabContentCounts expected;
  };
  // In the last row the shown tabs 11 and 53 add up to {2, 5, 0}, and the dormant tabs 12, 13, 52
  // and 62 to {4, 3, 3}.
  const Row rows[] = {
      {"a selection the set does not hold shows the primary tab",
       {sharedDock(30, 999)},
       {primary, plus({groupTab, empty}), {}}},
      {"two docks on one shared tab count it once",
       {sharedDock(30), sharedDock(31, 11)},
       {primary, plus({groupTab, empty}), {}}},
      {"a disabled dock still shows its tab; group members counted",
       {disabled},
       {groupTab, plus({primary, empty}), {}}},
      {"a mirroring dock shows nothing",
       {mirroring},
       {{}, plus({primary, groupTab, empty, {1, 1, 0}, empty}), {}}},
      {"an own set shows its selected tab; a dock on the shared set leaves its own dormant",
       {own, sharedWithOwnSet},
       {plus({primary, {1, 3, 0}}), plus({groupTab, empty, {1, 1, 0}, {1, 1, 0}}), {}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DockSettings settings;
    settings.sharedTabs = sharedSet();
    settings.docks = row.docks;
    EXPECT_EQ(settings.contentCounts(), row.expected);
  }
}

TEST(ContentCounts, EveryPresetTabCounts) {
  DockSettings settings;
  settings.sharedTabs = sharedSet();
  DockPreset preset = tabtest::preset(1, 400);  // one tab with one app
  // Inside a preset neither mirroring nor selection matters: both tabs of set 41 count. The sum is
  // {1, 1, 0} for the preset's own tab, {1, 2, 0} and {1, 0, 0} from this dock, and {1, 1, 0} for
  // the second preset, so {4, 4, 0}.
  DockConfig mirroring = ownDock(40, set(41, {tab(42, apps(2, 450)), tab(43)}));
  mirroring.mirrorsSystemDock = true;
  preset.content.docks = {mirroring, dock(44)};
  settings.presets = {preset, tabtest::preset(2, 500)};
  const TabContentCounts counts = settings.contentCounts();
  EXPECT_EQ(counts.presets, (ContentCount{4, 4, 0}));
  // With no live dock nothing is shown, so the whole shared set is dormant: three tabs, 2 + 1 + 0
  // main items and three members.
  EXPECT_EQ(counts.active, ContentCount{});
  EXPECT_EQ(counts.dormant, (ContentCount{3, 3, 3}));
}

TEST(ChangedSwitches, TheElevenComparedKeys) {
  const DockSettings base = document();
  struct Row {
    const char* name;
    std::function<void(DockSettings&)> change;
    std::vector<std::string> expected;
  };
  // Expected names follow the order of the global keys, not that of the edits: the third row
  // changes presetSwitching first and finds it last. In the final row NaN has no JSON form, so the
  // document cannot be encoded and the answer is an empty list, not an exception.
  const Row rows[] = {
      {"equal documents", [](DockSettings&) {}, {}},
      {"a shortcut set on one side only",
       [](DockSettings& s) { s.windowSwitcherShortcut = WindowSwitcherShortcut{}; },
       {"windowSwitcherShortcut"}},
      {"several, in the order of the global keys",
       [](DockSettings& s) {
         s.presetSwitching = PresetSwitching::automatic;
         s.toggleShortcut = false;
         s.showMenuBarIcon = false;
         s.documentID = uuid(999);
         s.schemaVersion = 4;
       },
       {"schemaVersion", "documentID", "showMenuBarIcon", "toggleShortcut", "presetSwitching"}},
      {"the others of the eleven",
       [](DockSettings& s) {
         s.schema = "other";
         s.addDockForNewDisplays = false;
         s.focusShortcut = false;
         s.launcherShortcut = WindowSwitcherShortcut{};
         s.avoidSystemDock = false;
       },
       {"schema", "addDockForNewDisplays", "focusShortcut", "launcherShortcut", "avoidSystemDock"}},
      {"machine-local keys, presets, icons and options are not compared",
       [](DockSettings& s) {
         // `version` is a different key from the compared `schemaVersion`, so changing it alone is
         // not reported.
         s.version = 4;
         s.hideSystemDock = !s.hideSystemDock;
         s.pinSystemDock = !s.pinSystemDock;
         s.assistantAccess = !s.assistantAccess;
         s.didInitialImport = true;
         s.didOnboard = true;
         s.knownDisplays["x"] = "X";
         s.offerLoginAtFirstSetup = true;
         s.presets = {tabtest::preset(1, 400)};
         s.appIconAssets["a"] = "b";
         s.iconSize = 30;
       },
       {}},
      {"a document that does not encode", [](DockSettings& s) { s.iconSize = std::nan(""); }, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DockSettings changed = base;
    row.change(changed);
    // Both directions must agree, which matters most for a shortcut that is present in one
    // document and absent from the other.
    EXPECT_EQ(SettingsImport::changedSwitches(base, changed), row.expected);
    EXPECT_EQ(SettingsImport::changedSwitches(changed, base), row.expected);
  }
}

TEST(ImportReportValues, AFreshReport) {
  const ImportReport fresh;
  EXPECT_EQ(fresh.sourceSchema, 5);
  EXPECT_EQ(fresh.items + fresh.docks + fresh.presets + fresh.iconsNotKept, 0);
  EXPECT_TRUE(fresh.preservedKeysFailed.empty() && fresh.missingApps.empty());
}

}  // namespace
}  // namespace vidoduro
