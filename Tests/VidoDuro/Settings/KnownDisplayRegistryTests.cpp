/*
 * Checks what happens when a display is reported to the document: a known key is updated, a single
 * clear match is moved to the new key, and anything else is recorded as a new display. Moving a
 * key must reach everything that refers to it, including docks, presets and arrangements, and is
 * dropped whole if the result would not validate. The connected set matters because only records
 * outside it can be matched. Later tests cover the dock given to new displays, the limits of 64
 * and what counts as a customised dock.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

// Only the arriving display B is connected, so a record such as A counts as offline and may be
// matched.
const std::vector<std::string> connectedB{"B"};

TEST(KnownDisplayRegistry, KnownKeyOnlyRenamed) {
  DockSettings s = emptyDocument();
  // The option is on, but A is already known, so the empty dock list below shows that only new
  // displays get a dock.
  s.addDockForNewDisplays = true;
  know(s, "A", "Old", hardware(5));
  know(s, "B", "Other");
  s.registerDisplay("A", "New\x07", std::nullopt, std::vector<std::string>{"A"});
  EXPECT_EQ(s.knownDisplays.at("A"), "New");
  EXPECT_EQ(s.displayIdentities.at("A"), hardware(5));  // an absent identity keeps the recorded one
  EXPECT_EQ(s.knownDisplays.size(), 2u);
  EXPECT_TRUE(s.docks.empty());
  // A known key needs no matching, so its identity is replaced even without a connected set.
  s.registerDisplay("A", "New", hardware(6), std::nullopt);
  EXPECT_EQ(s.displayIdentities.at("A"), hardware(6));
}

TEST(KnownDisplayRegistry, OneIdentityMatchMovesEverything) {
  DockSettings s = emptyDocument();
  know(s, "A", "Old name", hardware(5));
  s.docks = {customDock(30, "A"),
             dock(31, "A", DockEdge::left, DockZone(Rect{{0, 0}, {0.5, 0.5}}))};
  s.windowPlacementDisplayUUID = "A";
  s.pinSystemDockDisplayUUID = "A";
  // Presets hold their own docks, window display and display sets. A key left behind there would
  // bring the old display back on loading.
  DockPreset p = preset(1, 500);
  p.displaySets = {{"A", "C"}};
  p.content.docks = {dock(40, "A")};
  p.content.windowPlacementDisplayUUID = "A";
  s.presets = {p};
  s.displayArrangements.active = std::vector<std::string>{"A"};
  s.displayArrangements.saved = {{{"A"}, {position(30, "A")}}};

  // The document must end up with this reported identity, whatever was recorded under A.
  const DisplayDeviceIdentity reported = hardware(5, "Studio", 2560);
  s.registerDisplay("B", "New name", reported, connectedB);

  EXPECT_EQ(s.knownDisplays, (std::map<std::string, std::string>{{"B", "New name"}}));
  EXPECT_EQ(s.displayIdentities.size(), 1u);
  EXPECT_EQ(s.displayIdentities.at("B"), reported);
  for (const DockConfig& d : s.docks) EXPECT_EQ(d.displayUUID, "B");
  EXPECT_EQ(s.docks.size(), 2u);
  EXPECT_EQ(s.windowPlacementDisplayUUID, "B");
  EXPECT_EQ(s.pinSystemDockDisplayUUID, "B");
  EXPECT_EQ(s.presets[0].content.docks[0].displayUUID, "B");
  EXPECT_EQ(s.presets[0].content.windowPlacementDisplayUUID, "B");
  EXPECT_EQ(s.presets[0].displaySets, (std::vector<std::vector<std::string>>{{"B", "C"}}));
  EXPECT_EQ(s.displayArrangements.active, std::vector<std::string>{"B"});
  EXPECT_EQ(s.displayArrangements.saved[0].displays, std::vector<std::string>{"B"});
  EXPECT_EQ(s.displayArrangements.saved[0].positions[0].displayUUID, "B");
}

// Each row offers A or its like as a candidate but breaks one condition for a match. The outcome
// is the same for all: the old records and docks stay as they were and B is added beside them.
TEST(KnownDisplayRegistry, RecordsBesideWhenNoSingleClearMatch) {
  struct Case {
    const char* name;
    std::function<void(DockSettings&)> setup;
    std::optional<DisplayDeviceIdentity> reported;
    std::optional<std::vector<std::string>> connected;
    // Overridden only by the empty-name row; the others report "Studio".
    std::string reportedName = "Studio";
  };
  const std::vector<Case> cases{
      {"two identity matches",
       [](DockSettings& s) {
         know(s, "A1", "Studio", hardware(5));
         know(s, "A2", "Studio", hardware(5));
       },
       hardware(5), connectedB},
      {"an identity-bearing record is never matched by name",
       [](DockSettings& s) { know(s, "A", "Studio", hardware(7, "Else")); }, hardware(5),
       connectedB},
      {"no identity given, record with identity",
       [](DockSettings& s) { know(s, "A", "Studio", hardware(5)); }, std::nullopt, connectedB},
      {"two name-only records",
       [](DockSettings& s) {
         know(s, "A1", "Studio");
         know(s, "A2", "Studio");
       },
       std::nullopt, connectedB},
      {"no connected set", [](DockSettings& s) { know(s, "A", "Studio", hardware(5)); },
       hardware(5), std::nullopt},
      {"empty name never matches by name", [](DockSettings& s) { know(s, "A", ""); }, std::nullopt,
       connectedB, ""},
      {"a connected record is no candidate",
       [](DockSettings& s) { know(s, "A", "Studio", hardware(5)); }, hardware(5),
       std::vector<std::string>{"A"}},
      {"collision with collapse off",
       [](DockSettings& s) {
         know(s, "A", "Studio", hardware(5));
         // Moving dock 30 to B would put it on the same edge as dock 31. Registration doesn't
         // collapse default docks as the consolidation does, so the match is given up.
         s.docks = {dock(30, "A"), dock(31, "B")};
       },
       hardware(5), connectedB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockSettings s = emptyDocument();
    c.setup(s);
    const DockSettings before = s;
    s.registerDisplay("B", c.reportedName, c.reported, c.connected);
    EXPECT_EQ(s.docks, before.docks);
    // Built from the copy taken before the call, so a lost or renamed record fails the comparison
    // just as a missing B does.
    std::map<std::string, std::string> expected = before.knownDisplays;
    expected["B"] = c.reportedName;
    EXPECT_EQ(s.knownDisplays, expected);
  }
}

TEST(KnownDisplayRegistry, NameMatchFallsBackWhenNoIdentityMatches) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio");
  know(s, "C", "Studio", hardware(9));
  // Hardware 5 matches no record, and C is ruled out by its own hardware 9 despite the equal name.
  // That leaves A, which has no identity, as the only name match; B takes its place and brings its
  // identity along.
  s.registerDisplay("B", "Studio", hardware(5), connectedB);
  EXPECT_FALSE(s.knownDisplays.count("A"));
  EXPECT_TRUE(s.knownDisplays.count("C"));
  EXPECT_EQ(s.displayIdentities.at("B"), hardware(5));
}

TEST(KnownDisplayRegistry, MergeFailingValidationLeavesDocumentAsItWas) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio", hardware(5));
  // Two arrangements that become one set with more than 64 positions together are joined at 64;
  // a preset holding a set that becomes invalid is what refuses here: its docks collide.
  DockPreset p = preset(1, 500);
  // Moving A to B would leave docks 40 and 41 on one edge of B inside the preset. The current
  // docks don't collide, so the refusal comes from the preset alone.
  p.content.docks = {dock(40, "A"), dock(41, "B")};
  s.presets = {p};
  const DockSettings before = s;
  s.registerDisplay("B", "Studio", hardware(5), connectedB);
  EXPECT_EQ(s.presets, before.presets);
  EXPECT_TRUE(s.knownDisplays.count("A"));
  EXPECT_TRUE(s.knownDisplays.count("B"));

  // A display reported without a usable key would leave remembered positions on an empty key,
  // which the document check refuses: the merge is dropped whole.
  DockSettings emptyKey = emptyDocument();
  know(emptyKey, "A", "Studio", hardware(5));
  emptyKey.docks = {dock(30, "A")};
  emptyKey.displayArrangements.saved = {{{"A", "C"}, {position(30, "A")}}};
  // Throws if the starting document were already invalid, which would make the refusal below prove
  // nothing about the merge.
  emptyKey.validateTabs();
  const DockSettings unmerged = emptyKey;
  emptyKey.registerDisplay("\x01", "Studio", hardware(5), std::vector<std::string>{});
  EXPECT_EQ(emptyKey.docks, unmerged.docks);
  EXPECT_EQ(emptyKey.displayArrangements, unmerged.displayArrangements);
  EXPECT_EQ(emptyKey.knownDisplays.at("A"), "Studio");
  // Dropping the merge doesn't drop the report: the display is still recorded, under the empty key
  // that remains after cleaning.
  EXPECT_EQ(emptyKey.knownDisplays.at(""), "Studio");
}

TEST(KnownDisplayRegistry, NewDisplayGetsDefaultBottomDock) {
  DockSettings s = emptyDocument();
  s.addDockForNewDisplays = true;
  // Set to a chosen value so that the new dock can be seen to follow the document's size instead
  // of storing its own.
  s.iconSize = 60;
  s.registerDisplay("B", "Studio", std::nullopt, connectedB);
  ASSERT_EQ(s.docks.size(), 1u);
  const DockConfig& d = s.docks[0];
  EXPECT_EQ(d.displayUUID, "B");
  EXPECT_EQ(d.edge, DockEdge::bottom);
  EXPECT_FALSE(d.usesOwnIconSize());
  EXPECT_EQ(d.iconSize(), 60);
  EXPECT_EQ(d.appearanceOverrides, DockAppearanceOverrides{});
  // A dock added automatically must count as uncustomised, so that a later merge may let it give
  // way.
  EXPECT_FALSE(DockSettings::hasCustomDockConfiguration(d));

  // A display that already has a dock (a free one included) gets none.
  DockSettings withFree = emptyDocument();
  withFree.addDockForNewDisplays = true;
  withFree.docks = {dock(30, "B", DockEdge::bottom, DockZone(Rect{{0, 0}, {0.5, 0.5}}))};
  withFree.registerDisplay("B", "Studio", std::nullopt, connectedB);
  EXPECT_EQ(withFree.docks.size(), 1u);
}

TEST(KnownDisplayRegistry, FullDocumentGetsNoNewDockButRecordsTheDisplay) {
  DockSettings s = emptyDocument();
  s.addDockForNewDisplays = true;
  // Fills the document to its limit of 64 docks, none of them on B, so only the limit can prevent
  // the new dock.
  for (int i = 0; i < 64; ++i) s.docks.push_back(dock(1000 + i, "display-" + std::to_string(i)));
  s.registerDisplay("B", "Studio", hardware(5), connectedB);
  EXPECT_EQ(s.docks.size(), 64u);
  EXPECT_EQ(s.knownDisplays.at("B"), "Studio");
  EXPECT_EQ(s.displayIdentities.at("B"), hardware(5));
}

TEST(KnownDisplayRegistry, PresetSetsGoToLowerSlotAndEmptiedSetsDrop) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio", hardware(5));
  DockPreset three = preset(3, 700);
  three.displaySets = {{"A", "C"}, {"A"}};
  DockPreset one = preset(1, 500);
  one.displaySets = {{"B", "C"}};
  s.presets = {three, one};  // list order differs from slot order
  s.registerDisplay("B", "Studio", hardware(5), connectedB);
  // Moving A to B turns slot 3's {A, C} into {B, C}, which slot 1 already holds. A display set
  // belongs to one preset, and the lower slot keeps it although slot 3 comes first in the list.
  // Slot 3 is left with {A}, now {B}.
  EXPECT_EQ(s.presets[1].displaySets, (std::vector<std::vector<std::string>>{{"B", "C"}}));
  EXPECT_EQ(s.presets[0].displaySets, (std::vector<std::vector<std::string>>{{"B"}}));
}

TEST(KnownDisplayRegistry, SavedArrangementsJoinAtMost64Positions) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio", hardware(5));
  DisplayArrangements::Arrangement onB{{"B"}, {}};
  for (int i = 0; i < 40; ++i) onB.positions.push_back(position(2000 + i, "B"));
  DisplayArrangements::Arrangement onA{{"A"}, {}};
  for (int i = 0; i < 40; ++i) onA.positions.push_back(position(3000 + i, "A"));
  onA.positions.push_back(position(2000, "A"));  // a dock both entries place
  // Both entries become {B} once A is renamed, and two entries for one display set are joined.
  // Order matters: onA is the later one, so its positions take precedence.
  s.displayArrangements.saved = {onB, onA};
  s.registerDisplay("B", "Studio", hardware(5), connectedB);
  ASSERT_EQ(s.displayArrangements.saved.size(), 1u);
  const auto& joined = s.displayArrangements.saved[0];
  EXPECT_EQ(joined.displays, std::vector<std::string>{"B"});
  // The later entry brings 41 positions. The earlier one has 39 docks not yet placed, but only 23
  // fit: docks 2001 to 2023 are kept and 2024 to 2039 are dropped.
  ASSERT_EQ(joined.positions.size(), 64u);
  // The later entry's positions first, then the earlier entry's not yet present.
  EXPECT_EQ(joined.positions[0].dockID, uuid(3000));
  EXPECT_EQ(joined.positions[40].dockID, uuid(2000));
  // The later entry's position for dock 2000 was on A and must have been moved to B along with the
  // key.
  EXPECT_EQ(joined.positions[40].displayUUID, "B");
  EXPECT_EQ(joined.positions[41].dockID, uuid(2001));
}

TEST(KnownDisplayRegistry, SurvivorKeepsItsOwnNameAndIdentity) {
  DockSettings s = emptyDocument();
  know(s, "A", "Old", hardware(5));
  // The merge itself is reached through the consolidation, which keeps B's identity.
  know(s, "B", "", hardware(5, "Other"));
  // B is connected and therefore survives. Its empty name is filled from A, while the identity it
  // already has is kept; only blanks are taken from the absorbed record.
  s.consolidateDuplicateDisplays({"B"});
  EXPECT_EQ(s.knownDisplays, (std::map<std::string, std::string>{{"B", "Old"}}));
  EXPECT_EQ(s.displayIdentities.at("B"), hardware(5, "Other"));
}

// Merging discards uncustomised docks in a clash, so a setting that is not recognised here could
// be lost. Each row makes a single edit to a default dock and expects that edit alone to count.
TEST(KnownDisplayRegistry, CustomisedDocksClassified) {
  const std::vector<std::pair<const char*, std::function<void(DockConfig&)>>> custom{
      {"zone",
       [](DockConfig& d) {
         d.zone = DockZone(Rect{{0, 0}, {0.5, 0.5}});
       }},
      {"edge", [](DockConfig& d) { d.edge = DockEdge::left; }},
      {"disabled", [](DockConfig& d) { d.enabled = false; }},
      {"own items", [](DockConfig& d) { d.usesOwnItems = true; }},
      {"own size", [](DockConfig& d) { d.setUsesOwnIconSize(true); }},
      {"an override", [](DockConfig& d) { d.appearanceOverrides->showLabels = false; }},
      {"rows", [](DockConfig& d) { d.rows = 2; }},
      {"two own tabs",
       [](DockConfig& d) {
         // A second own tab counts by itself, although neither tab is given items here.
         d.ownTabs = OwnTabs::initialized(set(50, {tab(51), tab(52)}));
       }},
      {"one own tab with items",
       [](DockConfig& d) { d.ownTabs = OwnTabs::initialized(set(50, {tab(51, apps(1, 60))})); }},
      {"desktops", [](DockConfig& d) { d.runningAppsOnCurrentDesktops = true; }},
  };
  for (const auto& [name, edit] : custom) {
    SCOPED_TRACE(name);
    DockConfig d = dock(30, "A");
    // Guards the baseline: without it, a helper dock that already counted as customised would let
    // every row pass.
    EXPECT_FALSE(DockSettings::hasCustomDockConfiguration(d));
    edit(d);
    EXPECT_TRUE(DockSettings::hasCustomDockConfiguration(d));
  }
  // The limits of the rule: a renamed single tab without items, an icon size set without turning
  // on the dock's own size, and a selected shared tab don't count, even together.
  DockConfig renamedTab = dock(30, "B");
  renamedTab.ownTabs = OwnTabs::initialized(set(50, {tab(51, {}, "Renamed")}));
  renamedTab.setIconSize(80);
  renamedTab.selectedSharedTabID = uuid(9);
  EXPECT_FALSE(DockSettings::hasCustomDockConfiguration(renamedTab));
}

}  // namespace
}  // namespace vidoduro
