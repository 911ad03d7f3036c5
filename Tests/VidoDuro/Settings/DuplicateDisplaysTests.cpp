/*
 * Checks when display records that stand for the same monitor are merged, which record survives
 * and what happens to its docks and remembered positions. Each test fills an empty document with
 * records, reports the connected displays through reconcileConnectedDisplays and compares the
 * remaining keys. Records can match by hardware identity or, when they have no identity, by name.
 * Evidence that two displays were ever present together, an ambiguous match or a clash of
 * customised docks keeps them apart.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

using Keys = std::vector<std::string>;

// The registry is a map, so keys come out in ascending order and expected lists must be written
// sorted.
std::vector<std::string> known(const DockSettings& s) {
  std::vector<std::string> out;
  for (const auto& entry : s.knownDisplays) out.push_back(entry.first);
  return out;
}

// A and B carry equal identities and are both offline. Any record listing them side by side proves
// that they are two monitors, and then both must stay.
TEST(DuplicateDisplays, OfflineHardwareRecordsMergeUnlessTheyCoexisted) {
  struct Case {
    const char* name;
    std::function<void(DockSettings&)> proof;
    Keys expected;
  };
  const std::vector<Case> cases{
      {"never together", [](DockSettings&) {}, {"B"}},
      {"saved arrangement",
       [](DockSettings& s) {
         s.displayArrangements.saved = {{{"A", "B"}, {}}};
       },
       {"A", "B"}},
      {"active arrangement",
       [](DockSettings& s) {
         s.displayArrangements.saved = {{{"A", "B"}, {}}};
         s.displayArrangements.active = Keys{"A", "B"};
       },
       {"A", "B"}},
      {"preset display set",
       [](DockSettings& s) {
         DockPreset p = preset(1, 500);
         // A preset's display set counts as proof too, though it lives outside the arrangements.
         p.displaySets = {{"A", "B"}};
         s.presets = {p};
       },
       {"A", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockSettings s = emptyDocument();
    know(s, "A", "Studio", hardware(5));
    know(s, "B", "Studio", hardware(5));
    s.docks = {customDock(30, "B")};  // B has more customised docks, so B survives
    c.proof(s);
    s.reconcileConnectedDisplays({});
    EXPECT_EQ(known(s), c.expected);
  }
}

TEST(DuplicateDisplays, CounterKeysNeverMergeWithTheirBase) {
  DockSettings s = emptyDocument();
  know(s, "LG", "Studio", hardware(5));
  // The identity equals that of "LG", yet the "#2" suffix marks a second display under the same
  // base key, so matching hardware is not enough to merge.
  know(s, "LG#2", "Studio", hardware(5));
  s.reconcileConnectedDisplays({});
  EXPECT_EQ(known(s), (Keys{"LG", "LG#2"}));
}

TEST(DuplicateDisplays, ChainGroupsNeedEveryPairToMatch) {
  DockSettings s = emptyDocument();
  know(s, "A", "", DisplayDeviceIdentity(1, 2, 0, "Studio", 100, 100));
  know(s, "B", "", DisplayDeviceIdentity(1, 2, 7, "Studio", 100, 100));
  know(s, "C", "", DisplayDeviceIdentity(1, 2, 8, "Studio", 100, 100));
  // A matches B and C (A has no serial); B and C have different serials.
  s.reconcileConnectedDisplays({});
  EXPECT_EQ(known(s), (Keys{"A", "B", "C"}));
}

// Each row ties on the earlier criteria and decides on the next one. In the first three rows A has
// the smaller key, so B can win only by the criterion named.
TEST(DuplicateDisplays, SurvivorOrder) {
  struct Case {
    const char* name;
    std::function<void(DockSettings&)> setup;
    std::string survivor;
  };
  const std::vector<Case> cases{
      {"a serial beats none",
       [](DockSettings& s) {
         know(s, "A", "Studio", DisplayDeviceIdentity(1, 2, 0, "Studio", 100, 100));
         know(s, "B", "Studio", DisplayDeviceIdentity(1, 2, 5, "Studio", 100, 100));
       },
       "B"},
      {"more customised docks",
       [](DockSettings& s) {
         know(s, "A", "Studio", hardware(5));
         know(s, "B", "Studio", hardware(5));
         // Both displays have one dock, so the dock count ties and only the customised dock speaks
         // for B.
         s.docks = {dock(30, "A"), customDock(32, "B")};
       },
       "B"},
      {"more docks",
       [](DockSettings& s) {
         know(s, "A", "Studio", hardware(5));
         know(s, "B", "Studio", hardware(5));
         // Neither side has a customised dock; B leads by one dock to none.
         s.docks = {dock(31, "B")};
       },
       "B"},
      {"smaller key",
       [](DockSettings& s) {
         know(s, "A", "Studio", hardware(5));
         know(s, "B", "Studio", hardware(5));
       },
       "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockSettings s = emptyDocument();
    c.setup(s);
    s.reconcileConnectedDisplays({});
    EXPECT_EQ(known(s), Keys{c.survivor});
  }
}

TEST(DuplicateDisplays, DefaultDockCollapsesAndHandsOverItsPositions) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio", hardware(5));
  know(s, "B", "Studio", hardware(5));
  s.docks = {customDock(30, "A"), customDock(31, "A", DockEdge::left), dock(32, "B")};
  // A and B never share a displays list here, which would count as proof of two monitors and stop
  // the merge. In the first entry only dock 32 has a position; in the second both docks 30 and 32
  // have one.
  s.displayArrangements.saved = {{{"B", "C"}, {position(32, "B")}},
                                 {{"A", "D"}, {position(30, "A"), position(32, "B")}}};
  s.reconcileConnectedDisplays({});
  EXPECT_EQ(known(s), Keys{"A"});
  ASSERT_EQ(s.docks.size(), 2u);  // the default dock on B's bottom edge gave way
  // A survives with two customised docks to none. Dock 30 keeps its place on the bottom edge and
  // dock 32 is removed, while dock 31 on the left edge is not affected.
  EXPECT_EQ(s.docks[0].id, uuid(30));
  const auto& first = s.displayArrangements.saved[0];
  EXPECT_EQ(first.displays, (Keys{"A", "C"}));
  ASSERT_EQ(first.positions.size(), 1u);
  EXPECT_EQ(first.positions[0].dockID, uuid(30));  // handed to the survivor
  EXPECT_EQ(first.positions[0].displayUUID, "A");
  // Handing dock 32's position over as well would give dock 30 two positions in one arrangement,
  // so the surplus one is dropped.
  ASSERT_EQ(s.displayArrangements.saved[1].positions.size(), 1u);  // survivor had its own there
}

TEST(DuplicateDisplays, CustomisedOldDockReplacesTheSurvivorsDefaultDock) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio", hardware(5));
  know(s, "B", "Studio", hardware(5));
  // A is connected and survives; B's customised bottom dock takes the place of A's default one.
  s.docks = {dock(30, "A"), customDock(31, "B"),
             dock(32, "B", DockEdge::bottom, DockZone(Rect{{0, 0}, {0.5, 0.5}}))};
  // Names only the default dock that is about to be removed. Its position must pass to dock 31, or
  // the arrangement would refer to a dock that no longer exists.
  s.displayArrangements.saved = {{{"A", "C"}, {position(30, "A")}}};
  // By dock counts alone B would win; being connected outranks that, so A survives although its
  // own dock is the one replaced.
  s.reconcileConnectedDisplays({{"A", "Studio", hardware(5)}});
  EXPECT_EQ(known(s), Keys{"A"});
  ASSERT_EQ(s.docks.size(), 2u);
  EXPECT_EQ(s.docks[0].id, uuid(31));
  EXPECT_EQ(s.docks[0].displayUUID, "A");
  EXPECT_EQ(s.docks[1].displayUUID, "A");  // a free dock never collides
  ASSERT_EQ(s.displayArrangements.saved[0].positions.size(), 1u);
  EXPECT_EQ(s.displayArrangements.saved[0].positions[0].dockID, uuid(31));
}

TEST(DuplicateDisplays, TwoCustomisedDocksOnOneEdgeRefuseAndLaterStepsGoOn) {
  DockSettings s = emptyDocument();
  know(s, "A", "Studio", hardware(5));
  know(s, "B", "Studio", hardware(5));
  // Two customised docks on one edge cannot both move to one display, and neither may be
  // discarded, so this pair stays unmerged.
  s.docks = {customDock(30, "A"), customDock(31, "B")};
  // An independent pair under another name: N1 has no identity and G does. G taking in N1 shows
  // that the refused pair didn't end the run.
  know(s, "N1", "Named");
  know(s, "G", "Named", hardware(9, "Named"));
  s.reconcileConnectedDisplays({});
  EXPECT_EQ(known(s), (Keys{"A", "B", "G"}));  // phase 3 still ran
}

TEST(DuplicateDisplays, ConnectedMonitorAbsorbsOfflineRecordUnlessAmbiguous) {
  // With 0 as serial, the identity describes a model and not a single unit, so two such monitors
  // cannot be told apart.
  const auto same = [] { return DisplayDeviceIdentity(1, 2, 0, "Studio", 100, 100); };
  DockSettings s = emptyDocument();
  know(s, "C1", "Studio", same());
  know(s, "OLD", "Studio", same());
  // Copied before C2 is added, so the two halves of the test differ only in the second connected
  // monitor.
  DockSettings alone = s;
  alone.reconcileConnectedDisplays({{"C1", "Studio", same()}});
  EXPECT_EQ(known(alone), Keys{"C1"});

  // A second connected monitor of the same model makes the offline record ambiguous.
  know(s, "C2", "Studio", same());
  s.reconcileConnectedDisplays({{"C1", "Studio", same()}, {"C2", "Studio", same()}});
  EXPECT_EQ(known(s), (Keys{"C1", "C2", "OLD"}));
}

TEST(DuplicateDisplays, ConnectedNameAbsorbsNameOnlyRecords) {
  struct Case {
    const char* name;
    std::vector<DockSettings::ConnectedDisplay> connected;
    std::function<void(DockSettings&)> extra;
    Keys expected;
  };
  const std::vector<Case> cases{
      {"alone", {{"K", "Studio", std::nullopt}}, [](DockSettings&) {}, {"K"}},
      {"another connected display of that name",
       {{"K", "Studio", std::nullopt}, {"L", "Studio", std::nullopt}},
       [](DockSettings&) {},
       {"K", "L", "N1", "N2"}},
      {"an offline hardware record of other hardware bears the name",
       {{"K", "Studio", hardware(5)}},
       [](DockSettings& s) { know(s, "H", "Studio", hardware(6)); },
       {"H", "K", "N1", "N2"}},
  };
  // K is not recorded beforehand; the report introduces it. In the second row L could equally own
  // the old names, and in the third H could, so N1 and N2 stay.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockSettings s = emptyDocument();
    know(s, "N1", "Studio");
    know(s, "N2", "Studio");
    c.extra(s);
    s.reconcileConnectedDisplays(c.connected);
    EXPECT_EQ(known(s), c.expected);
  }
}

TEST(DuplicateDisplays, ArrivingDisplayMergesTwoOldNameRecordsFirst) {
  DockSettings s = emptyDocument();
  know(s, "N1", "Studio");
  know(s, "N2", "Studio");
  s.docks = {dock(30, "N2")};
  // NEW alone would face two equal candidates and match neither. Merging N1 and N2 first leaves
  // one, which NEW then takes over together with dock 30. The control character is removed from
  // the name before matching, so "Studio\x01" still finds "Studio".
  s.reconcileConnectedDisplays({{"NEW", "Studio\x01", hardware(5)}});
  EXPECT_EQ(known(s), Keys{"NEW"});
  EXPECT_EQ(s.knownDisplays.at("NEW"), "Studio");
  ASSERT_EQ(s.docks.size(), 1u);
  EXPECT_EQ(s.docks[0].displayUUID, "NEW");

  // With an empty name nothing merges by name.
  DockSettings unnamed = emptyDocument();
  know(unnamed, "N1", "");
  know(unnamed, "N2", "");
  unnamed.reconcileConnectedDisplays({{"NEW", "", std::nullopt}});
  EXPECT_EQ(known(unnamed), (Keys{"N1", "N2", "NEW"}));
}

TEST(DuplicateDisplays, OfflineHardwareRecordTakesInNameOnlyRecords) {
  DockSettings s = emptyDocument();
  know(s, "G", "Studio", hardware(5));
  know(s, "N1", "Studio");
  know(s, "N2", "Studio");
  // Copied before the merge, so that the second half starts with N1 and N2 still present.
  DockSettings blocked = s;
  s.reconcileConnectedDisplays({});
  EXPECT_EQ(known(s), Keys{"G"});

  // Two hardware records now bear the name, so it no longer tells which of them the name-only
  // records belong to.
  know(blocked, "G2", "Studio", hardware(6));
  blocked.reconcileConnectedDisplays({});
  EXPECT_EQ(known(blocked), (Keys{"G", "G2", "N1", "N2"}));
}

}  // namespace
}  // namespace vidoduro
