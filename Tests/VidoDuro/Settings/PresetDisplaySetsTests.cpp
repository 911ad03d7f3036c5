/*
 * Checks how presets are tied to sets of connected displays and what a change of displays leads
 * to. Claiming, adopting and releasing edit the displaySets of the presets, presetSlot looks a set
 * up, and presetDecision combines that lookup with the switching mode and the current settings to
 * answer load, ask or stay. Sets are compared in a canonical form, cleaned, sorted and without
 * repeats, and one set belongs to at most one preset. Refused operations must leave the whole
 * document unchanged, which several tests verify against a copy.
 */
#include <gtest/gtest.h>

#include "VidoDuro/Settings/DisplayTestSupport.hpp"

namespace vidoduro {
namespace {

using namespace displaytest;

using Keys = std::vector<std::string>;
using Sets = std::vector<Keys>;

// Sets the flag that claiming, adopting and deciding require. The same keys with the flag false
// are turned down by all three.
DisplaySet::Fingerprint stable(Keys keys) { return {std::move(keys), true}; }

// Slots 1 to 3 exist and start without display sets, so the tests use slot 4 as one that is
// absent.
DockSettings threePresets() {
  DockSettings s = emptyDocument();
  s.presets = {preset(1, 500), preset(2, 600), preset(3, 700)};
  return s;
}

TEST(PresetDisplaySets, LookupUsesTheCanonicalForm) {
  DockSettings s = threePresets();
  s.presets[1].displaySets = {{"A", "B"}};
  // Sorting and removing the repeat turns {B, A, B} into {A, B}, the form stored in slot 2.
  EXPECT_EQ(s.presetSlot({"B", "A", "B"}), 2);
  EXPECT_EQ(s.presetSlot({"B\x01", "A"}), 2);
  EXPECT_EQ(s.presetSlot({}), std::nullopt);
  // The lone key cleans to nothing, so this is the same as asking for the empty set, which belongs
  // to no preset.
  EXPECT_EQ(s.presetSlot({"\x01"}), std::nullopt);
  // The whole set has to match; a part of {A, B} finds nothing.
  EXPECT_EQ(s.presetSlot({"A"}), std::nullopt);
}

TEST(PresetDisplaySets, ClaimMovesASetBetweenPresets) {
  DockSettings s = threePresets();
  s.presets[2].displaySets = {{"A"}, {"B"}};
  // The set is taken from slot 3 as it is given to slot 1. Left in both, the lookup below would
  // have two possible answers.
  EXPECT_TRUE(s.claimDisplaySet(stable({"A"}), 1));
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"A"}});
  EXPECT_EQ(s.presets[2].displaySets, Sets{{"B"}});
  EXPECT_EQ(s.presetSlot({"A"}), 1);
  EXPECT_TRUE(s.claimDisplaySet(stable({"A"}), 1));  // held already: no change
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"A"}});
}

TEST(PresetDisplaySets, ClaimRefusals) {
  DockSettings s = threePresets();
  for (int i = 0; i < 8; ++i) s.presets[0].displaySets.push_back({"K" + std::to_string(i)});
  s.presets[1].displaySets = {{"X"}};
  const DockSettings before = s;
  // Slot 1 is full with eight sets. The refusal has to come before {X} is taken from slot 2, or
  // the set would be lost to both.
  EXPECT_FALSE(s.claimDisplaySet(stable({"X"}), 1));  // a ninth set
  EXPECT_FALSE(s.claimDisplaySet(stable({"Y"}), 4));  // no such slot
  EXPECT_FALSE(s.claimDisplaySet(stable({}), 2));
  EXPECT_FALSE(s.claimDisplaySet(stable({"\x01"}), 2));
  EXPECT_FALSE(s.claimDisplaySet({{"Y"}, false}, 2));
  EXPECT_EQ(s, before);
  // A full preset can still claim a set it holds, since nothing has to be added.
  EXPECT_TRUE(s.claimDisplaySet(stable({"K3"}), 1));  // one of its own eight
  EXPECT_EQ(s, before);
}

// Adopting is narrower than claiming: it needs a switching mode other than manual, a preset with
// no set so far, and a set that no other preset holds. It never moves a set.
TEST(PresetDisplaySets, AdoptOnSave) {
  DockSettings s = threePresets();
  s.presets[1].displaySets = {{"X"}};
  s.presetSwitching = PresetSwitching::manual;
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"A"}), 1));
  s.presetSwitching = PresetSwitching::ask;
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"A"}), 2));  // already has a set
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"X"}), 1));  // another preset holds it
  EXPECT_EQ(s.presets[1].displaySets, Sets{{"X"}});
  EXPECT_FALSE(s.adoptDisplaySetOnSave({{"A"}, false}, 1));
  EXPECT_FALSE(s.adoptDisplaySetOnSave(stable({"A"}), 4));
  EXPECT_TRUE(s.presets[0].displaySets.empty());
  EXPECT_TRUE(s.adoptDisplaySetOnSave(stable({"A"}), 1));
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"A"}});
}

TEST(PresetDisplaySets, Release) {
  DockSettings s = threePresets();
  s.presets[0].displaySets = {{"A", "B"}, {"C"}};
  s.presets[1].displaySets = {{"D"}};
  const DockSettings before = s;
  // An unknown set, a set held by another preset and an absent slot are all ignored without an
  // error.
  s.releaseDisplaySet({"Z"}, 1);
  s.releaseDisplaySet({"D"}, 1);
  s.releaseDisplaySet({"A", "B"}, 4);
  EXPECT_EQ(s, before);
  s.releaseDisplaySet({"B", "A"}, 1);
  EXPECT_EQ(s.presets[0].displaySets, Sets{{"C"}});
  EXPECT_EQ(s.presets[1].displaySets, Sets{{"D"}});
}

TEST(PresetDecisions, Table) {
  // Slot 2 is bound to {A, B}; `current` names which preset's content equals the settings.
  const auto documentWith = [](PresetSwitching mode, std::optional<std::int64_t> current) {
    DockSettings s = threePresets();
    s.presetSwitching = mode;
    s.presets[1].displaySets = {{"A", "B"}};
    // Slot n sits at index n - 1. Capturing the settings into that preset makes it the current
    // one; with no slot given, no preset matches the settings.
    if (current) s.presets[static_cast<std::size_t>(*current - 1)].content = PresetContent(s);
    return s;
  };
  struct Case {
    PresetSwitching mode;
    std::optional<std::int64_t> current;
    PresetDecision expected;
  };
  // Even automatic mode asks when no preset holds the current settings, because loading would then
  // replace something that is stored nowhere. When the bound preset is current already, there is
  // nothing to do.
  const std::vector<Case> cases{
      {PresetSwitching::automatic, 1, PresetDecision::load(2)},
      {PresetSwitching::ask, 1, PresetDecision::ask(2)},
      {PresetSwitching::automatic, std::nullopt, PresetDecision::ask(2)},
      {PresetSwitching::ask, std::nullopt, PresetDecision::ask(2)},
      {PresetSwitching::automatic, 2, PresetDecision::stay()},
      {PresetSwitching::ask, 2, PresetDecision::stay()},
      {PresetSwitching::manual, 1, PresetDecision::stay()},
      {PresetSwitching::manual, std::nullopt, PresetDecision::stay()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(caseName(c.mode)) + " current " +
                 std::to_string(c.current.value_or(0)));
    const DockSettings s = documentWith(c.mode, c.current);
    // The keys arrive as {B, A} although {A, B} is stored, so each row also relies on the
    // canonical form.
    EXPECT_EQ(s.presetDecision(stable({"B", "A"}), std::nullopt), c.expected);
  }

  const DockSettings s = documentWith(PresetSwitching::automatic, 1);
  EXPECT_EQ(s.presetDecision({{"A", "B"}, false}, std::nullopt), PresetDecision::stay());
  // The second argument is a set to compare with the connected one. {B, A, A} equals {A, B} in
  // canonical form and suppresses the switch; the different set {A} does not.
  EXPECT_EQ(s.presetDecision(stable({"A", "B"}), Keys{"B", "A", "A"}), PresetDecision::stay());
  EXPECT_EQ(s.presetDecision(stable({"A", "B"}), Keys{"A"}), PresetDecision::load(2));
  EXPECT_EQ(s.presetDecision(stable({"A"}), std::nullopt), PresetDecision::stay());
  EXPECT_EQ(s.presetDecision(stable({}), std::nullopt), PresetDecision::stay());
  DockSettings none = emptyDocument();
  none.presetSwitching = PresetSwitching::automatic;
  EXPECT_EQ(none.presetDecision(stable({"A", "B"}), std::nullopt), PresetDecision::stay());
}

}  // namespace
}  // namespace vidoduro
