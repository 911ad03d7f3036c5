/*
 * Checks what activating a display set does to the docks of a settings document: places under the
 * set being left are kept, and those saved for the set being entered are put back. The tests build
 * their own documents, activate sets through stable() fingerprints and compare edges, places or
 * whole documents. Further cases cover a preset that takes the place of the restore, a restore
 * that is refused, fingerprints that cannot be used, and the limit on saved sets.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

using Keys = std::vector<std::string>;

// Marks the keys as stable without looking at them, so it can also carry lists that activation
// must turn down.
DisplaySet::Fingerprint stable(Keys keys) { return {std::move(keys), true}; }

// The dock fields that a restore puts back. The id is left out, so comparing two values compares
// places alone.
struct Place {
  std::string display;
  DockEdge edge;
  DockAlignment alignment;
  std::optional<DockFloat> floating;
  std::optional<DockZone> zone;
  bool operator==(const Place&) const = default;
};

Place placeOf(const DockConfig& d) {
  return {d.displayUUID, d.edge, d.alignment, d.floating, d.zone};
}

TEST(DisplaySetActivation, BackAndForthRestoresEveryPlace) {
  DockSettings s = emptyDocument();
  // A plain dock, one that will float and one that will have a zone, so both optional fields are
  // tested in both directions.
  s.docks = {dock(30, "A"), dock(31, "A", DockEdge::left), dock(32, "A", DockEdge::top)};
  s.docks[1].floating = DockFloat(0.3, 0.7);
  s.docks[2].zone = DockZone(Rect{{0.1, 0.1}, {0.5, 0.5}});
  s.activateDisplaySet(stable({"A"}));
  const std::vector<Place> underA{placeOf(s.docks[0]), placeOf(s.docks[1]), placeOf(s.docks[2])};

  // {A, B} has no saved places yet, so the docks stay put and the edits below become the places of
  // this set.
  s.activateDisplaySet(stable({"A", "B"}));
  EXPECT_EQ(s.displayArrangements.active, (Keys{"A", "B"}));
  s.docks[0].displayUUID = "B";
  s.docks[0].alignment = DockAlignment::end;
  s.docks[1].floating.reset();
  s.docks[1].edge = DockEdge::right;
  s.docks[2].zone.reset();
  s.docks[2].displayUUID = "B";
  s.docks.push_back(dock(33, "B", DockEdge::left));  // added while {A, B} is active

  // Leaving {A, B} saves the edits and entering {A} undoes them. Dock 33 has no place under {A},
  // so it stays where it is.
  s.activateDisplaySet(stable({"A"}));
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(placeOf(s.docks[i]), underA[i]);
  }
  EXPECT_EQ(s.docks[3].displayUUID, "B");
  EXPECT_EQ(s.docks[3].edge, DockEdge::left);
  ASSERT_EQ(s.displayArrangements.saved.size(), 2u);
  EXPECT_EQ(s.displayArrangements.saved[1].displays, Keys{"A"});  // the most recent last
  // Entering {A} also records the place of dock 33, which makes four positions.
  EXPECT_EQ(s.displayArrangements.saved[1].positions.size(), 4u);
  EXPECT_NO_THROW(s.validateTabs());

  // And forth again: the {A, B} places come back.
  s.activateDisplaySet(stable({"A", "B"}));
  EXPECT_EQ(s.docks[0].displayUUID, "B");
  EXPECT_EQ(s.docks[0].alignment, DockAlignment::end);
  // Having no zone is remembered like any other value: dock 32 regained its zone under {A} and
  // loses it again here.
  EXPECT_EQ(s.docks[2].zone, std::nullopt);
}

TEST(DisplaySetActivation, BoundPresetMovesNoDock) {
  for (const PresetSwitching mode : {PresetSwitching::ask, PresetSwitching::automatic}) {
    SCOPED_TRACE(caseName(mode));
    DockSettings s = emptyDocument();
    s.docks = {dock(30, "A")};
    s.activateDisplaySet(stable({"B"}));
    s.activateDisplaySet(stable({"A"}));  // {B} remembers the bottom edge
    // Differs from the bottom edge saved for {B}, so a restore would show.
    s.docks[0].edge = DockEdge::left;
    s.presets = {preset(1, 500)};
    s.presets[0].displaySets = {{"B"}};
    s.presetSwitching = mode;
    s.activateDisplaySet(stable({"B"}));
    EXPECT_EQ(s.docks[0].edge, DockEdge::left);  // not restored to bottom
    EXPECT_EQ(s.displayArrangements.active, Keys{"B"});
    // The place saved for {B} is brought up to date with the dock's present one, so the old bottom
    // edge is gone.
    EXPECT_EQ(s.displayArrangements.saved.back().positions[0].edge, DockEdge::left);
  }
  // In manual mode the same binding does not stop the restore.
  DockSettings manual = emptyDocument();
  manual.docks = {dock(30, "A")};
  manual.activateDisplaySet(stable({"B"}));
  manual.activateDisplaySet(stable({"A"}));
  manual.docks[0].edge = DockEdge::left;
  manual.presets = {preset(1, 500)};
  manual.presets[0].displaySets = {{"B"}};
  manual.activateDisplaySet(stable({"B"}));
  EXPECT_EQ(manual.docks[0].edge, DockEdge::bottom);
}

TEST(DisplaySetActivation, RestoreOntoOnePlaceThrowsAndMovesNothing) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A"), dock(31, "A", DockEdge::left), dock(32, "A", DockEdge::top)};
  s.docks[2].zone = DockZone(Rect{{0.1, 0.1}, {0.5, 0.5}});
  s.displayArrangements.active = Keys{"A"};
  s.displayArrangements.saved = {
      {{"A"}, {}},
      {{"B"}, {position(30, "B"), position(31, "B"), position(32, "B")}}};  // dock 32 keeps no zone
  s.displayArrangements.saved[1].positions[2].zone = DockZone(Rect{{0.1, 0.1}, {0.5, 0.5}});
  // A refused restore still clears the active set, because the displays did change, while the
  // docks and the saved places stay as they were.
  DockSettings expected = s;
  expected.displayArrangements.active.reset();
  EXPECT_EQ(tabErrorOf([&] { s.activateDisplaySet(stable({"B"})); }),
            TabError::invalidStructure("displayArrangements.positions"));
  EXPECT_EQ(s, expected);

  // Two docks with zones on one place are accepted.
  DockSettings zones = emptyDocument();
  zones.docks = {dock(30, "A"), dock(31, "A", DockEdge::left)};
  zones.displayArrangements.saved = {{{"B"}, {position(30, "B"), position(31, "B")}}};
  for (auto& p : zones.displayArrangements.saved[0].positions)
    p.zone = DockZone(Rect{{0.1, 0.1}, {0.5, 0.5}});
  zones.activateDisplaySet(stable({"B"}));
  EXPECT_EQ(zones.displayArrangements.active, Keys{"B"});
}

TEST(DisplaySetActivation, UnusableFingerprintsOnlyClearActive) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A")};
  s.activateDisplaySet(stable({"A"}));
  // Serves as the starting point for each fingerprint below, so the cases do not build on one
  // another.
  const DockSettings active = s;
  s.activateDisplaySet(stable({"A"}));  // unchanged set: nothing changes
  EXPECT_EQ(s, active);
  // In turn: an unstable set, an empty one, one out of order and one whose key holds a control
  // character. None of them throws or touches the saved sets.
  for (const DisplaySet::Fingerprint& f : std::vector<DisplaySet::Fingerprint>{
           {{"B"}, false}, stable({}), stable({"B", "A"}), stable({"A\x01"})}) {
    DockSettings t = active;
    t.activateDisplaySet(f);
    DockSettings expected = active;
    expected.displayArrangements.active.reset();
    EXPECT_EQ(t, expected);
  }
}

TEST(DisplaySetActivation, ManySetsEvictTheLeastRecentlyActivated) {
  DockSettings s = emptyDocument();
  s.docks = {dock(30, "A")};
  const auto key = [](int i) { return "D" + std::to_string(100 + i); };
  // Fills the list to its limit of 32, with D100 the oldest.
  for (int i = 0; i < 32; ++i) s.activateDisplaySet(stable({key(i)}));
  ASSERT_EQ(s.displayArrangements.saved.size(), 32u);
  s.activateDisplaySet(stable({key(0)}));  // the oldest becomes the most recent
  // The 33rd set pushes one out. D100 has just been activated again, so the oldest is now D101,
  // which is key(1).
  s.activateDisplaySet(stable({key(32)}));
  EXPECT_EQ(s.displayArrangements.active, Keys{key(32)});
  ASSERT_EQ(s.displayArrangements.saved.size(), 32u);
  const auto holds = [&](const std::string& k) {
    return std::any_of(s.displayArrangements.saved.begin(), s.displayArrangements.saved.end(),
                       [&](const auto& a) { return a.displays == Keys{k}; });
  };
  EXPECT_FALSE(holds(key(1)));
  EXPECT_TRUE(holds(key(0)));  // the set just left stays
  EXPECT_TRUE(holds(key(2)));
  EXPECT_NO_THROW(s.validateTabs());
  // Seven more new sets each push out an older one, so the count stays at the limit.
  for (int i = 33; i < 40; ++i) s.activateDisplaySet(stable({key(i)}));
  EXPECT_EQ(s.displayArrangements.saved.size(), 32u);
}

}  // namespace
}  // namespace vidoduro
